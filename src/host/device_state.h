#pragma once
// The phone's keyboard settings as a keyboard extension can query them: the active input modes, the
// keyboards the user has enabled, and whether this keyboard has Full Access. Changing them posts
// the notifications a phone posts, on the notification center given at construction.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/input_mode.h"
#include "platform/defaults_store.h"
#include "platform/error.h"
#include "platform/notification_center.h"

namespace lumeno::host {

inline constexpr std::string_view kDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";
inline constexpr std::string_view kCurrentInputModeDidChangeNotification =
    "UITextInputCurrentInputModeDidChangeNotification";
// The standard-settings key under which the phone lists the enabled keyboards' identifiers.
inline constexpr std::string_view kEnabledKeyboardsKey = "AppleKeyboards";

class DeviceState {
 public:
  // `standardStore` is the standard settings suite that holds the enabled keyboards.
  explicit DeviceState(
      platform::DefaultsStore standardStore,
      platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter());

  const std::vector<InputMode>& activeInputModes() const { return inputModes_; }
  // The identifier of the first displayed active input mode: the keyboard in use, if any.
  std::optional<std::string> activeKeyboard() const;
  // Posts the input-mode change notification.
  void setActiveInputModes(std::vector<InputMode> modes);
  // Makes the displayed mode after the one in use the one in use (the one in use goes last), and
  // posts the input-mode change notification; nothing with fewer than two displayed modes.
  void advanceToNextInputMode();

  // Empty when the key is missing or does not hold a list of texts.
  std::vector<std::string> enabledKeyboards() const;
  // Stores the list and posts the application activation that follows a visit to the settings.
  platform::Result<void> setEnabledKeyboards(const std::vector<std::string>& identifiers);

  bool hasFullAccess() const { return hasFullAccess_; }
  // Posts the application activation that follows a visit to the settings.
  void setFullAccess(bool granted);

  platform::NotificationCenter& notificationCenter() const { return *center_; }

 private:
  platform::DefaultsStore standardStore_;
  platform::NotificationCenter* center_;
  std::vector<InputMode> inputModes_;
  bool hasFullAccess_ = false;
};

}  // namespace lumeno::host
