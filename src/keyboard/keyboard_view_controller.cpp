/*
 * Constructs the enabled state on the default center under this keyboard's bundle id. Each setup
 * hook installs a fresh home screen with empty input text. Each host text change rereads the
 * current proxy into three snapshot strings.
 */
#include "keyboard/keyboard_view_controller.h"

#include <utility>

#include "platform/console.h"
#include "platform/notification_center.h"

namespace lumeno::keyboard {

KeyboardViewController::KeyboardViewController(host::DeviceState& device,
                                               host::TextDocumentProxy& hostProxy,
                                               HomeScreenFactory homeScreen)
    : InputViewController(device, hostProxy),
      inputState_(std::string(kKeyboardBundleId), platform::NotificationCenter::defaultCenter(),
                  device),
      homeScreen_(std::move(homeScreen)) {}

KeyboardViewController::~KeyboardViewController() {
  platform::consoleLog("DEINIT COMPLETED");
}

void KeyboardViewController::viewWillSetupKeyboard() {
  InputViewController::viewWillSetupKeyboard();
  // setRootView releases the previous appearance's home screen; without a factory the old view
  // stays.
  if (homeScreen_) setRootView(homeScreen_(*this, ""));
}

void KeyboardViewController::readDocumentContext() {
  auto& proxy = textDocumentProxy();
  const std::string before = proxy.documentContextBeforeInput().value_or("");
  const std::string after = proxy.documentContextAfterInput().value_or("");
  const std::string whole = before + after;
  // An empty read keeps the previous snapshot, so observers still see the last non-empty text.
  if (!whole.empty()) {
    platform::consoleLog("CURRENT TEXT: " + whole);
    inputReadText_ = whole;
    inputReadTextAfter_ = after;
    inputReadTextBefore_ = before;
  }
  // The notification is posted even when the snapshot was kept.
  platform::NotificationCenter::defaultCenter().post(std::string(kButtonClickedNotification));
}

}  // namespace lumeno::keyboard
