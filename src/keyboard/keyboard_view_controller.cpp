#include "keyboard/keyboard_view_controller.h"

#include <utility>

#include "platform/console.h"
#include "platform/notification_center.h"

namespace lumeno::keyboard {

namespace {
KeyboardViewController::HomeScreenFactory& homeScreenFactory() {
  static KeyboardViewController::HomeScreenFactory factory;
  return factory;
}
}  // namespace

KeyboardViewController::HomeScreenFactory KeyboardViewController::setHomeScreenFactory(
    HomeScreenFactory factory) {
  return std::exchange(homeScreenFactory(), std::move(factory));
}

KeyboardViewController::KeyboardViewController(host::DeviceState& device,
                                               host::TextDocumentProxy& hostProxy)
    : InputViewController(device, hostProxy),
      inputState_(std::string(kKeyboardBundleId), platform::NotificationCenter::defaultCenter(),
                  device) {}

KeyboardViewController::~KeyboardViewController() {
  platform::consoleLog("DEINIT COMPLETED");
}

void KeyboardViewController::viewWillSetupKeyboard() {
  InputViewController::viewWillSetupKeyboard();
  if (const auto& factory = homeScreenFactory()) setRootView(factory(*this, ""));
}

void KeyboardViewController::readDocumentContext() {
  auto& proxy = textDocumentProxy();
  const std::string before = proxy.documentContextBeforeInput().value_or("");
  const std::string after = proxy.documentContextAfterInput().value_or("");
  const std::string whole = before + after;
  if (!whole.empty()) {
    platform::consoleLog("CURRENT TEXT: " + whole);
    inputReadText_ = whole;
    inputReadTextAfter_ = after;
    inputReadTextBefore_ = before;
  }
  platform::NotificationCenter::defaultCenter().post(std::string(kButtonClickedNotification));
}

}  // namespace lumeno::keyboard
