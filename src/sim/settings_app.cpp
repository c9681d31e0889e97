/*
 * Reads and writes the device state behind the phone's keyboard settings page: which keyboards are
 * enabled, which input modes are active, and Full Access. Each call to body draws the page afresh
 * from that state.
 */
#include "sim/settings_app.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "keyboard/keyboard_view_controller.h"
#include "sim/app_page.h"
#include "sim/grouped_list.h"
#include "ui/views.h"

namespace lumeno::sim {

bool SettingsApp::isKeyboardEnabled() const {
  const auto enabled = state_->enabledKeyboards();
  return std::ranges::find(enabled, keyboard::kKeyboardBundleId) != enabled.end();
}

platform::Result<void> SettingsApp::setKeyboardEnabled(bool isEnabled) {
  auto enabled = state_->enabledKeyboards();
  // Erasing before appending keeps at most one entry and puts a re-enabled keyboard last.
  std::erase(enabled, std::string(keyboard::kKeyboardBundleId));
  if (isEnabled) enabled.emplace_back(keyboard::kKeyboardBundleId);
  // When storing fails, the active input modes are left as they were.
  if (auto stored = state_->setEnabledKeyboards(enabled); !stored) return stored;
  // The phone switches to a keyboard the user has just turned on, and away from one turned off.
  std::vector<host::InputMode> modes;
  // Turned on: Lumeno first, then the phone's keyboard; turned off: the phone's keyboard alone.
  if (isEnabled) modes.push_back({std::string(keyboard::kKeyboardBundleId)});
  modes.push_back({std::string(kPhoneKeyboardId)});
  state_->setActiveInputModes(std::move(modes));
  return {};
}

ui::View SettingsApp::body() {
  const bool isEnabled = isKeyboardEnabled();
  // Each switch captures the value it shows, so a tap sets the opposite of what the user saw.
  std::vector<ui::View> sections{groupedSection(
      "KEYBOARDS",
      {switchRow(
          "Lumeno Keys", isEnabled, [this, isEnabled] { (void)setKeyboardEnabled(!isEnabled); },
          "settings.keyboard")},
      "Lumeno writes openers, replies and better versions of your messages.")};
  // Full Access is offered only while the keyboard is enabled.
  if (isEnabled) {
    const bool granted = state_->hasFullAccess();
    sections.push_back(groupedSection(
        "",
        {switchRow(
            "Allow Full Access", granted, [this, granted] { setFullAccess(!granted); },
            "settings.fullAccess")},
        "Full Access lets Lumeno reach its writing service and read the screenshots you pick."));
  }
  return appPage("Keyboards", ui::VStack(std::move(sections), {.spacing = 24}), back_.go,
                 backTitle(back_.target())) |
         ui::id("systemSettings");
}

}  // namespace lumeno::sim
