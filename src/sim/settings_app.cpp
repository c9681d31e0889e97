#include "sim/settings_app.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "keyboard/keyboard_view_controller.h"
#include "sim/app_page.h"
#include "ui/views.h"

namespace lumeno::sim {

namespace {

ui::View toggleRow(std::string title, bool isOn, ui::Action action, std::string id) {
  return ui::Button(ui::HStack({ui::Text(std::move(title)), ui::Spacer(),
                                ui::Symbol(isOn ? "checkmark.circle.fill" : "circle") |
                                    ui::foreground(isOn ? ui::Color::blue() : ui::Color::gray())}) |
                        ui::padding(12) | ui::background(ui::Color::white()),
                    std::move(action)) |
         ui::id(std::move(id));
}

}  // namespace

bool SettingsApp::isKeyboardEnabled() const {
  const auto enabled = state_->enabledKeyboards();
  return std::ranges::find(enabled, keyboard::kKeyboardBundleId) != enabled.end();
}

platform::Result<void> SettingsApp::setKeyboardEnabled(bool isEnabled) {
  auto enabled = state_->enabledKeyboards();
  std::erase(enabled, std::string(keyboard::kKeyboardBundleId));
  if (isEnabled) enabled.emplace_back(keyboard::kKeyboardBundleId);
  if (auto stored = state_->setEnabledKeyboards(enabled); !stored) return stored;
  // The phone switches to a keyboard the user has just turned on, and away from one turned off.
  std::vector<host::InputMode> modes;
  if (isEnabled) modes.push_back({std::string(keyboard::kKeyboardBundleId)});
  modes.push_back({std::string(kPhoneKeyboardId)});
  state_->setActiveInputModes(std::move(modes));
  return {};
}

ui::View SettingsApp::body() {
  const bool isEnabled = isKeyboardEnabled();
  std::vector<ui::View> rows{
      toggleRow(
          "Lumeno Keys", isEnabled, [this, isEnabled] { (void)setKeyboardEnabled(!isEnabled); },
          "settings.keyboard"),
  };
  if (isEnabled) {
    const bool granted = state_->hasFullAccess();
    rows.push_back(toggleRow(
        "Allow Full Access", granted, [this, granted] { setFullAccess(!granted); },
        "settings.fullAccess"));
  }
  return appPage("Keyboards", ui::VStack(std::move(rows), {.spacing = 1}), close_) |
         ui::id("systemSettings");
}

}  // namespace lumeno::sim
