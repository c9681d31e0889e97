/*
 * Tests InputViewController's lifecycle. RecordingController overrides each hook to append the
 * hook's name, so a test can compare the exact order in which the controller calls them as the
 * keyboard appears and disappears. It also checks that replacing the root view releases the old
 * one, and that full access reflects the DeviceState.
 */
#include "host/input_view_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fresh_defaults_store.h"
#include "fakes/recording_text_document_proxy.h"

namespace lumeno::host {
namespace {

using List = std::vector<std::string>;

class RecordingController : public InputViewController {
 public:
  using InputViewController::InputViewController;
  List hooks;

 protected:
  void viewDidLoad() override { hooks.push_back("viewDidLoad"); }
  void viewWillAppear() override { hooks.push_back("viewWillAppear"); }
  void viewWillSetupKeyboard() override { hooks.push_back("viewWillSetupKeyboard"); }
  void viewWillLayoutSubviews() override { hooks.push_back("viewWillLayoutSubviews"); }
  void updateViewConstraints() override { hooks.push_back("updateViewConstraints"); }
  void viewDidDisappear() override { hooks.push_back("viewDidDisappear"); }
};

class InputViewControllerTest : public ::testing::Test {
 protected:
  fakes::RecordingTextDocumentProxy host_;
  DeviceState device_{fakes::freshDefaultsStore()};
};

TEST_F(InputViewControllerTest, HooksRunInThePlatformsOrder) {
  RecordingController controller(device_, host_);
  // The view is not loaded until the keyboard first appears.
  EXPECT_FALSE(controller.isViewLoaded());
  controller.keyboardWillAppear();
  EXPECT_TRUE(controller.isVisible());
  controller.keyboardDidDisappear();
  controller.keyboardDidDisappear();  // not visible: nothing to report
  controller.keyboardWillAppear();
  // viewDidLoad runs only on the first appearance. Each appearance runs the same four hooks,
  // starting with viewWillAppear. The second disappearance adds no hook because the keyboard is
  // already not visible.
  EXPECT_EQ(controller.hooks, (List{"viewDidLoad", "viewWillAppear", "viewWillSetupKeyboard",
                                    "viewWillLayoutSubviews", "updateViewConstraints",
                                    "viewDidDisappear", "viewWillAppear", "viewWillSetupKeyboard",
                                    "viewWillLayoutSubviews", "updateViewConstraints"}));
}

TEST_F(InputViewControllerTest, RootViewIsReplacedAndReleased) {
  RecordingController controller(device_, host_);
  auto first = std::make_shared<KeyboardView>();
  // A weak_ptr shows whether anything still owns the first view once the controller lets it go.
  std::weak_ptr<KeyboardView> watcher = first;
  controller.setRootView(std::move(first));
  controller.setRootView(std::make_shared<KeyboardView>());
  // After the move, the controller held the only owning reference, so replacing the view releases
  // the first one.
  EXPECT_TRUE(watcher.expired());
  EXPECT_NE(controller.rootView(), nullptr);
}

TEST_F(InputViewControllerTest, FullAccessIsTheDevicesAnswer) {
  RecordingController controller(device_, host_);
  EXPECT_FALSE(controller.hasFullAccess());
  // The controller is not told about this change; hasFullAccess still reflects the device.
  device_.setFullAccess(true);
  EXPECT_TRUE(controller.hasFullAccess());
}

}  // namespace
}  // namespace lumeno::host
