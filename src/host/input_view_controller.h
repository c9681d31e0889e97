#pragma once
// The base of a keyboard extension's controller: the phone creates one when a text field gains
// focus with this keyboard chosen, calls its hooks over the keyboard's life, and gives it the host
// field's text proxy.
//
// The phone's side is the non-virtual operations (keyboardWillAppear, layoutSubviews, ...); a
// keyboard overrides the virtual hooks, which the base calls in this order:
//   construction; viewDidLoad (once, before the first appearance); on every appearance
//   viewWillAppear, then viewWillSetupKeyboard; on every layout pass viewWillLayoutSubviews, then
//   updateViewConstraints; textWillChange, then textDidChange, whenever the host reports a change;
//   viewDidDisappear when it goes away; destruction.

#include <memory>

#include "host/device_state.h"
#include "host/keyboard_context.h"
#include "host/keyboard_view.h"
#include "host/text_document_proxy.h"

namespace lumeno::host {

class InputViewController {
 public:
  // `device` and `hostProxy` must outlive the controller.
  InputViewController(DeviceState& device, TextDocumentProxy& hostProxy);
  virtual ~InputViewController() = default;
  InputViewController(const InputViewController&) = delete;
  InputViewController& operator=(const InputViewController&) = delete;

  // Called by the phone. Each appearance runs a layout pass after the setup hook.
  void keyboardWillAppear();
  void keyboardDidDisappear();
  void layoutSubviews();

  // The host reports its changes through these (on a later run-loop turn than the change).
  virtual void textWillChange() {}
  virtual void textDidChange() {}

  bool hasFullAccess() const { return device_->hasFullAccess(); }
  // The globe key's action: the phone switches to the next keyboard of the user's cycle.
  void advanceToNextInputMode() { device_->advanceToNextInputMode(); }
  // The current proxy of the keyboard context: the host field's unless the keyboard's own text
  // field is active.
  TextDocumentProxy& textDocumentProxy() const { return context_.textDocumentProxy(); }
  KeyboardContext& keyboardContext() { return context_; }
  DeviceState& device() const { return *device_; }

  // Installs `view` as the keyboard's whole view, replacing (and releasing) the previous one.
  void setRootView(std::shared_ptr<KeyboardView> view) { rootView_ = std::move(view); }
  const std::shared_ptr<KeyboardView>& rootView() const { return rootView_; }

  bool isViewLoaded() const { return isViewLoaded_; }
  bool isVisible() const { return isVisible_; }

 protected:
  virtual void viewDidLoad() {}
  virtual void viewWillAppear() {}
  // The keyboard-setup hook: the place to install the keyboard's view for this appearance.
  virtual void viewWillSetupKeyboard() {}
  virtual void viewWillLayoutSubviews() {}
  virtual void updateViewConstraints() {}
  virtual void viewDidDisappear() {}

 private:
  DeviceState* device_;
  KeyboardContext context_;
  std::shared_ptr<KeyboardView> rootView_;
  bool isViewLoaded_ = false;
  bool isVisible_ = false;
};

}  // namespace lumeno::host
