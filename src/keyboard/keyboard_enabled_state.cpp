/*
 * Tracks whether this keyboard is enabled and active. Subscriptions on the given notification
 * center trigger refresh(), either at once or after a delay on the current run loop. Callbacks
 * hold only a weak pointer to a heap anchor the object owns, so a callback that runs after
 * destruction finds it expired. Each flag assignment goes through publish, which first notifies
 * the object's own willChange_ center.
 */
#include "keyboard/keyboard_enabled_state.h"

#include <algorithm>

#include "platform/run_loop.h"

namespace lumeno::keyboard {

namespace {
constexpr const char* kWillChange = "objectWillChange";

// lock() fails once the anchor has been destroyed with the object, so the refresh is skipped.
void refreshIfAlive(const std::weak_ptr<KeyboardEnabledState*>& state) {
  if (auto alive = state.lock()) (*alive)->refresh();
}
}  // namespace

KeyboardEnabledState::KeyboardEnabledState(std::string bundleId,
                                           platform::NotificationCenter& notificationCenter,
                                           host::DeviceState& device)
    : bundleId_(std::move(bundleId)),
      notificationCenter_(&notificationCenter),
      device_(&device),
      weakAnchor_(std::make_shared<KeyboardEnabledState*>(this)) {
  std::weak_ptr<KeyboardEnabledState*> weak = weakAnchor_;
  cancellables_.push_back(notificationCenter_->observe(
      std::string(host::kDidBecomeActiveNotification), [weak] { refreshIfAlive(weak); }));
  cancellables_.push_back(notificationCenter_->observe(
      std::string(host::kCurrentInputModeDidChangeNotification), [weak] {
        // Input-mode notifications arrive on the main thread, whose loop delivers the refresh.
        if (auto* loop = platform::RunLoop::current()) {
          // Each input-mode change schedules its own delayed refresh with a detached handle.
          // Without a current run loop the change is ignored.
          loop->postDelayed(kInputModeRefreshDelay, [weak] { refreshIfAlive(weak); }).detach();
        }
      }));
  refresh();
}

void KeyboardEnabledState::refresh() {
  const auto active = device_->activeKeyboard();
  // No active keyboard, or another bundle id, gives false.
  publish(isKeyboardActive_, active && *active == bundleId_);
  const auto enabled = device_->enabledKeyboards();
  publish(isKeyboardEnabled_, std::ranges::find(enabled, bundleId_) != enabled.end());
}

void KeyboardEnabledState::publish(bool& flag, bool value) {
  // Observers run before the assignment, so during the notification they still read the old value.
  willChange_.post(kWillChange);
  flag = value;
}

platform::NotificationCenter::Subscription KeyboardEnabledState::observeWillChange(
    std::function<void()> handler) {
  return willChange_.observe(kWillChange, std::move(handler));
}

}  // namespace lumeno::keyboard
