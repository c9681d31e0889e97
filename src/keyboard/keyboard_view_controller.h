#pragma once
// The keyboard's entry point. The phone creates one when a host field gains focus with this
// keyboard chosen. It installs a fresh home screen at every appearance, keeps a snapshot of the
// host text taken at every host text change and announces each change with the notification
// "ButtonClicked", and owns the keyboard-enabled state.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/input_view_controller.h"
#include "keyboard/application.h"
#include "keyboard/keyboard_enabled_state.h"
#include "keyboard/responder.h"
#include "platform/error.h"

namespace lumeno::keyboard {

inline constexpr std::string_view kKeyboardBundleId = "corvel.tavish.lumeno.LumenoKeys";
// Posted on the default center after every host text change, with no payload: observers read the
// snapshot from the controller.
inline constexpr std::string_view kButtonClickedNotification = "ButtonClicked";
// The failure of sharedApplication: the responder chain holds no application object (code 1).
inline constexpr std::string_view kSharedApplicationErrorDomain =
    "KeyboardViewController+sharedApplication";

class KeyboardViewController : public host::InputViewController, public Responder {
 public:
  // Makes the home screen for one appearance: owned by the controller as its whole view, holding
  // the controller only as a non-owning reference, starting with the given input text.
  using HomeScreenFactory = std::function<std::shared_ptr<host::KeyboardView>(
      KeyboardViewController& owner, std::string inputText)>;

  // Whoever creates the controller says how its home screen is made (tests pass their own);
  // without a factory an appearance installs no view.
  KeyboardViewController(host::DeviceState& device, host::TextDocumentProxy& hostProxy,
                         HomeScreenFactory homeScreen = {});
  // Writes "DEINIT COMPLETED" to the console.
  ~KeyboardViewController() override;

  // The host text at the last change whose text was not empty: before the insertion point followed
  // by after it, and the two parts.
  const std::string& inputReadText() const { return inputReadText_; }
  const std::string& inputReadTextAfter() const { return inputReadTextAfter_; }
  const std::string& inputReadTextBefore() const { return inputReadTextBefore_; }
  KeyboardEnabledState& inputState() { return inputState_; }

  // Takes the snapshot through textDocumentProxy() (unless the host exposes no text at all) and
  // posts "ButtonClicked" in every case.
  void readDocumentContext();

  // Not the base's handling: a change only refreshes the snapshot.
  void textWillChange() override {}
  void textDidChange() override { readDocumentContext(); }

  // Links (keyboard_view_controller_links.cpp). sharedApplication walks the responder chain from
  // the controller; openLink asks the application found there to open `link` on a later run-loop
  // turn, and does nothing at all when there is none (or no run loop).
  platform::Result<Application*> sharedApplication();
  void openLink(std::string_view link);
  void openSystemSettings();

 protected:
  void viewWillSetupKeyboard() override;

 private:
  std::string inputReadText_;
  std::string inputReadTextAfter_;
  std::string inputReadTextBefore_;
  KeyboardEnabledState inputState_;
  HomeScreenFactory homeScreen_;
};

}  // namespace lumeno::keyboard
