#pragma once
// The screens the simulated phone can show, and which link leads to which.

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

}  // namespace lumeno::sim
