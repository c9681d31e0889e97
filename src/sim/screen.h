#pragma once
// The screens the simulated phone can show, and which link leads to which.

#include <functional>
#include <optional>
#include <string_view>

namespace lumeno::sim {

enum class Screen {
  springboard,         // the phone's home screen with the apps' icons
  chat,                // the host app: a chat with one message field
  containingSettings,  // the containing app's settings page ("lumeno://settings")
  containingHelp,      // the containing app's keyboard help page ("lumeno://keyboardfaq")
  containingBackEnd,   // the containing app's "AI back end" page, reached from its settings
  containingTone,      // the containing app's "Default tone" page, reached from its settings
  containingAboutMe,   // the containing app's "About me" page, reached from its settings
  containingHistory,   // the containing app's "History" page, reached from its settings
  systemSettings,      // the phone's settings for the app ("app-settings:")
};

// The screen a URL opens; none for URLs the phone declines.
std::optional<Screen> screenForURL(std::string_view url);

// "chat", "containingSettings", ...
const char* name(Screen screen);

// What a back button that returns to `screen` says: "Home", "Chat", "Lumeno", "Help", ...
const char* backTitle(Screen screen);

// The way back from a screen that can be opened from several places (Lumeno's settings from the
// keyboard or the home screen): where it leads now, and going there.
struct BackLink {
  std::function<Screen()> target;
  std::function<void()> go;
};

}  // namespace lumeno::sim
