/*
 * Maps the links the phone opens to screens, and names each screen for identifiers and for back
 * buttons.
 */
#include "sim/screen.h"

#include "keyboard/application.h"

namespace lumeno::sim {

std::optional<Screen> screenForURL(std::string_view url) {
  // Only exact matches open a screen: a link with a query or a trailing slash is declined.
  if (url == "lumeno://settings") return Screen::containingSettings;
  if (url == "lumeno://keyboardfaq") return Screen::containingHelp;
  if (url == keyboard::kOpenSettingsURLString) return Screen::systemSettings;
  return std::nullopt;
}

const char* name(Screen screen) {
  switch (screen) {
    case Screen::springboard:
      // The home screen is named "home", not after its enumerator.
      return "home";
    case Screen::chat:
      return "chat";
    case Screen::containingSettings:
      return "containingSettings";
    case Screen::containingHelp:
      return "containingHelp";
    case Screen::containingBackEnd:
      return "containingBackEnd";
    case Screen::containingTone:
      return "containingTone";
    case Screen::containingAboutMe:
      return "containingAboutMe";
    case Screen::containingHistory:
      return "containingHistory";
    case Screen::systemSettings:
      return "systemSettings";
  }
  // Reached only by a value outside the enumeration, which falls back to the chat's name;
  // backTitle does the same.
  return "chat";
}

const char* backTitle(Screen screen) {
  switch (screen) {
    case Screen::springboard:
      return "Home";
    case Screen::chat:
      return "Chat";
    case Screen::containingSettings:
      return "Lumeno";
    case Screen::containingHelp:
      return "Help";
    case Screen::containingBackEnd:
      return "AI back end";
    case Screen::containingTone:
      return "Default tone";
    case Screen::containingAboutMe:
      return "About me";
    case Screen::containingHistory:
      return "History";
    case Screen::systemSettings:
      return "Settings";
  }
  return "Chat";
}

}  // namespace lumeno::sim
