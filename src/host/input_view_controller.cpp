/*
 * Runs the hooks in order: the first appearance loads the view once, every appearance runs the
 * appearance and setup hooks, then marks the controller visible and lays out.
 */
#include "host/input_view_controller.h"

namespace lumeno::host {

InputViewController::InputViewController(DeviceState& device, TextDocumentProxy& hostProxy)
    : device_(&device), context_(hostProxy) {}

void InputViewController::keyboardWillAppear() {
  if (!isViewLoaded_) {
    isViewLoaded_ = true;
    viewDidLoad();
  }
  viewWillAppear();
  viewWillSetupKeyboard();
  isVisible_ = true;
  layoutSubviews();
}

void InputViewController::keyboardDidDisappear() {
  // Only a visible keyboard can disappear, so the hook runs once per appearance.
  if (!isVisible_) return;
  isVisible_ = false;
  viewDidDisappear();
}

void InputViewController::layoutSubviews() {
  viewWillLayoutSubviews();
  updateViewConstraints();
}

}  // namespace lumeno::host
