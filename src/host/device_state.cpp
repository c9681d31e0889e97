/*
 * Keeps the input modes and the Full Access flag in memory and the enabled keyboards in the
 * defaults store. Each change posts its notification by name on the center, which is kept by
 * pointer, so that center must outlive this object.
 */
#include "host/device_state.h"

#include <algorithm>

namespace lumeno::host {

DeviceState::DeviceState(platform::DefaultsStore standardStore,
                         platform::NotificationCenter& center)
    : standardStore_(std::move(standardStore)), center_(&center) {}

std::optional<std::string> DeviceState::activeKeyboard() const {
  for (const auto& mode : inputModes_) {
    if (mode.isDisplayed) return mode.identifier;
  }
  return std::nullopt;
}

void DeviceState::setActiveInputModes(std::vector<InputMode> modes) {
  inputModes_ = std::move(modes);
  center_->post(std::string(kCurrentInputModeDidChangeNotification));
}

void DeviceState::advanceToNextInputMode() {
  // With fewer than two displayed modes, nothing changes and nothing is posted.
  if (std::ranges::count_if(inputModes_, &InputMode::isDisplayed) < 2) return;
  const auto inUse = std::ranges::find_if(inputModes_, &InputMode::isDisplayed);
  // Rotating so the element after the one in use comes first moves it and every earlier mode to
  // the end. Hidden modes that now lead are skipped by activeKeyboard. Example: [A, B, C], all
  // displayed, becomes [B, C, A].
  std::rotate(inputModes_.begin(), std::next(inUse), inputModes_.end());
  center_->post(std::string(kCurrentInputModeDidChangeNotification));
}

std::vector<std::string> DeviceState::enabledKeyboards() const {
  return standardStore_.textList(kEnabledKeyboardsKey).value_or(std::vector<std::string>{});
}

platform::Result<void> DeviceState::setEnabledKeyboards(
    const std::vector<std::string>& identifiers) {
  auto stored = standardStore_.setTextList(kEnabledKeyboardsKey, identifiers);
  // A failed store posts nothing and hands the failure back.
  if (stored) center_->post(std::string(kDidBecomeActiveNotification));
  return stored;
}

void DeviceState::setFullAccess(bool granted) {
  hasFullAccess_ = granted;
  // The notification is posted even when the value does not change.
  center_->post(std::string(kDidBecomeActiveNotification));
}

}  // namespace lumeno::host
