#pragma once
// Whether the user has enabled this keyboard (isKeyboardEnabled) and whether it is the keyboard in
// use (isKeyboardActive), kept up to date from the phone's notifications, and whether it has Full
// Access (asked on demand, not stored).
//
// Refreshes at once on an application activation and half a second after each input-mode change
// (a plain delay: three changes give three refreshes). The object is held weakly by both, so a
// refresh that comes due after it is gone does nothing. Main thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/device_state.h"
#include "platform/notification_center.h"

namespace lumeno::keyboard {

inline constexpr std::chrono::milliseconds kInputModeRefreshDelay{500};

class KeyboardEnabledState {
 public:
  // Subscribes on `notificationCenter` and refreshes once; `device` answers the queries and must
  // outlive the object.
  KeyboardEnabledState(std::string bundleId, platform::NotificationCenter& notificationCenter,
                       host::DeviceState& device);
  KeyboardEnabledState(const KeyboardEnabledState&) = delete;
  KeyboardEnabledState& operator=(const KeyboardEnabledState&) = delete;

  // Recomputes both flags; each assignment tells the observers first, changed or not.
  void refresh();

  const std::string& bundleId() const { return bundleId_; }
  bool isKeyboardActive() const { return isKeyboardActive_; }
  bool isKeyboardEnabled() const { return isKeyboardEnabled_; }
  bool fullAccessGranted() const { return device_->hasFullAccess(); }

  // `handler` runs before each published flag is assigned, while the subscription lives.
  [[nodiscard]] platform::NotificationCenter::Subscription observeWillChange(
      std::function<void()> handler);

 private:
  void publish(bool& flag, bool value);

  std::string bundleId_;
  std::vector<platform::NotificationCenter::Subscription> cancellables_;
  platform::NotificationCenter* notificationCenter_;
  host::DeviceState* device_;
  bool isKeyboardActive_ = false;
  bool isKeyboardEnabled_ = false;
  platform::NotificationCenter willChange_;
  // What the subscriptions and delayed refreshes hold: expires with the object.
  std::shared_ptr<KeyboardEnabledState*> weakAnchor_;
};

}  // namespace lumeno::keyboard
