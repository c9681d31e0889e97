#include "sim/screen.h"

#include "keyboard/application.h"

namespace lumeno::sim {

std::optional<Screen> screenForURL(std::string_view url) {
  if (url == "lumeno://settings") return Screen::containingSettings;
  if (url == "lumeno://keyboardfaq") return Screen::containingHelp;
  if (url == keyboard::kOpenSettingsURLString) return Screen::systemSettings;
  return std::nullopt;
}

const char* name(Screen screen) {
  switch (screen) {
    case Screen::springboard:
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
  return "chat";
}

}  // namespace lumeno::sim
