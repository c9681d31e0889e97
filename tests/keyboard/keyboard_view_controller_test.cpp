/*
 * Checks the keyboard controller's snapshot of the text around the cursor, its home-screen
 * lifecycle and its teardown. Each text change re-reads the before and after context from
 * whichever proxy is active, stores the joined text, logs it and posts the button-clicked
 * notification. The fixture counts those posts through a subscription on the default center. A
 * factory passed to the controller builds the home screen on each appearance, and FakeHomeScreen
 * keeps what it was built with so tests can check the owner and the starting text.
 */
#include "keyboard/keyboard_view_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fresh_defaults_store.h"
#include "fakes/recording_text_document_proxy.h"
#include "host/host_text_field.h"
#include "platform/console.h"
#include "platform/run_loop.h"

namespace lumeno::keyboard {
namespace {

using List = std::vector<std::string>;
using platform::ConsoleCapture;
using platform::NotificationCenter;

// Stands in for the home screen: remembers what it was made with.
struct FakeHomeScreen : host::KeyboardView {
  FakeHomeScreen(KeyboardViewController& controller, std::string text)
      : owner(&controller), inputText(std::move(text)) {}
  KeyboardViewController* owner;
  std::string inputText;
};

class KeyboardViewControllerTest : public ::testing::Test {
 protected:
  // Makes FakeHomeScreens and counts them.
  KeyboardViewController::HomeScreenFactory fakeHomeScreens() {
    // The factory captures the fixture, so it must not be called after the fixture is gone. Each
    // call adds one to homeScreensMade_.
    return [this](KeyboardViewController& owner, std::string inputText) {
      ++homeScreensMade_;
      return std::make_shared<FakeHomeScreen>(owner, std::move(inputText));
    };
  }

  FakeHomeScreen* homeScreen(const KeyboardViewController& controller) {
    // Yields null when no root view is installed or when the root is not a FakeHomeScreen.
    return dynamic_cast<FakeHomeScreen*>(controller.rootView().get());
  }

  platform::RunLoop loop_{platform::RunLoop::Time::virtualTime};
  host::DeviceState device_{fakes::freshDefaultsStore()};
  fakes::RecordingTextDocumentProxy proxy_;
  int buttonClicks_ = 0;
  // Held as a field so the observation lasts the whole test and counts posts from every controller
  // the test makes.
  NotificationCenter::Subscription clicks_ = NotificationCenter::defaultCenter().observe(
      std::string(kButtonClickedNotification), [this] { ++buttonClicks_; });
  int homeScreensMade_ = 0;
};

TEST_F(KeyboardViewControllerTest, StartsWithAnEmptySnapshot) {
  KeyboardViewController controller(device_, proxy_, fakeHomeScreens());
  EXPECT_EQ(controller.inputReadText(), "");
  EXPECT_EQ(controller.inputReadTextAfter(), "");
  EXPECT_EQ(controller.inputReadTextBefore(), "");
  EXPECT_EQ(controller.inputState().bundleId(), "corvel.tavish.lumeno.LumenoKeys");
}

// Each step is one host text change with the given context; the snapshot is checked after it.
TEST_F(KeyboardViewControllerTest, EveryTextChangeSnapshotsTheContextAndPostsButtonClicked) {
  struct Step {
    const char* name;
    std::optional<std::string> before;
    std::optional<std::string> after;
    std::string text;
    std::string textBefore;
    std::string textAfter;
    List console;
  };
  // Steps run in order on one controller, so a step that keeps the snapshot shows the previous
  // step's values. When both sides are missing or empty, text, before and after stay as they were
  // and nothing is logged, yet a click is still posted. A repeat of the same text logs again.
  const std::vector<Step> steps = {
      {"cursor inside", "ab", "c", "abc", "ab", "c", {"CURRENT TEXT: abc"}},
      {"cursor at the end", "hello", std::nullopt, "hello", "hello", "", {"CURRENT TEXT: hello"}},
      {"only after-text", std::nullopt, "after", "after", "", "after", {"CURRENT TEXT: after"}},
      {"field emptied keeps the snapshot", std::nullopt, std::nullopt, "after", "", "after", {}},
      {"empty texts count as none", "", "", "after", "", "after", {}},
      {"same text again", std::nullopt, "after", "after", "", "after", {"CURRENT TEXT: after"}},
      {"emoji",
       "👩‍👩‍👧 ",
       "❤️",
       "👩‍👩‍👧 ❤️",
       "👩‍👩‍👧 ",
       "❤️",
       {"CURRENT TEXT: 👩‍👩‍👧 ❤️"}},
  };
  KeyboardViewController controller(device_, proxy_, fakeHomeScreens());
  int expectedClicks = 0;
  for (const auto& step : steps) {
    proxy_.before = step.before;
    proxy_.after = step.after;
    // A fresh capture per step, so each step's expected lines are only its own.
    ConsoleCapture console;
    controller.textWillChange();
    controller.textDidChange();
    // The count rises by one on every step, including the steps that keep the old snapshot.
    EXPECT_EQ(buttonClicks_, ++expectedClicks) << step.name;
    EXPECT_EQ(controller.inputReadText(), step.text) << step.name;
    EXPECT_EQ(controller.inputReadTextBefore(), step.textBefore) << step.name;
    EXPECT_EQ(controller.inputReadTextAfter(), step.textAfter) << step.name;
    EXPECT_EQ(console.lines(), step.console) << step.name;
  }
  EXPECT_TRUE(proxy_.calls.empty()) << "reading the context edits nothing";
}

TEST_F(KeyboardViewControllerTest, ObserversReadTheNewSnapshotWhenNotified) {
  KeyboardViewController controller(device_, proxy_, fakeHomeScreens());
  std::string seen;
  // The observer is registered after construction. Seeing "new" here shows the snapshot is stored
  // before the notification is posted.
  auto observer = NotificationCenter::defaultCenter().observe(
      std::string(kButtonClickedNotification), [&] { seen = controller.inputReadText(); });
  proxy_.before = "new";
  controller.textDidChange();
  EXPECT_EQ(seen, "new");
}

TEST_F(KeyboardViewControllerTest, EveryAppearanceInstallsAFreshHomeScreen) {
  KeyboardViewController controller(device_, proxy_, fakeHomeScreens());
  controller.keyboardWillAppear();
  ASSERT_NE(homeScreen(controller), nullptr);
  EXPECT_EQ(homeScreen(controller)->owner, &controller);
  EXPECT_EQ(homeScreen(controller)->inputText, "");
  // Weak, so the check below can tell whether the controller let go of the first home screen.
  std::weak_ptr<host::KeyboardView> first = controller.rootView();

  proxy_.before = "kept";
  controller.textDidChange();
  controller.keyboardDidDisappear();
  // Reappearing calls the factory again, and the text read before disappearing survives as the
  // snapshot.
  controller.keyboardWillAppear();

  EXPECT_EQ(homeScreensMade_, 2);
  EXPECT_TRUE(first.expired()) << "the old home screen is released";
  EXPECT_NE(homeScreen(controller), nullptr);
  EXPECT_EQ(controller.inputReadText(), "kept");
}

TEST_F(KeyboardViewControllerTest, LayoutPassesDoNotReplaceTheHomeScreen) {
  KeyboardViewController controller(device_, proxy_, fakeHomeScreens());
  controller.keyboardWillAppear();
  const auto* installed = controller.rootView().get();
  controller.layoutSubviews();
  EXPECT_EQ(controller.rootView().get(), installed);
  EXPECT_EQ(homeScreensMade_, 1);
}

TEST_F(KeyboardViewControllerTest, WithoutAHomeScreenFactoryNothingIsInstalled) {
  // No factory is given, so appearing leaves the root view null instead of failing.
  KeyboardViewController controller(device_, proxy_);
  controller.keyboardWillAppear();
  EXPECT_EQ(controller.rootView(), nullptr);
}

TEST_F(KeyboardViewControllerTest, ReleaseWritesDeinitCompleted) {
  ConsoleCapture console;
  {
    KeyboardViewController controller(device_, proxy_, fakeHomeScreens());
    EXPECT_TRUE(console.lines().empty());
  }
  // The line is written only when the controller is destroyed at the end of the block, not while
  // it lives.
  EXPECT_EQ(console.lines(), List{"DEINIT COMPLETED"});
}

TEST_F(KeyboardViewControllerTest, InputStateFollowsTheDevice) {
  // Enabling the keyboard on the device is seen through inputState. A fresh defaults store grants
  // no full access.
  ASSERT_TRUE(device_.setEnabledKeyboards({"corvel.tavish.lumeno.LumenoKeys"}));
  KeyboardViewController controller(device_, proxy_, fakeHomeScreens());
  EXPECT_TRUE(controller.inputState().isKeyboardEnabled());
  EXPECT_FALSE(controller.inputState().fullAccessGranted());
}

TEST_F(KeyboardViewControllerTest, ReadsThroughTheActiveInKeyboardField) {
  KeyboardViewController controller(device_, proxy_, fakeHomeScreens());
  fakes::RecordingTextDocumentProxy ownField;
  ownField.before = "typed in the keyboard";
  proxy_.before = "host";
  // While a field inside the keyboard is active, context is read from it and the host proxy's
  // "host" is ignored.
  controller.keyboardContext().setActiveTextField(&ownField);
  controller.textDidChange();
  EXPECT_EQ(controller.inputReadText(), "typed in the keyboard");
}

// The real host field: its reports come on a later turn and drive the snapshot.
TEST_F(KeyboardViewControllerTest, FollowsAHostFieldThroughItsReports) {
  host::HostTextField field(loop_);
  // Shared ownership, so the field can hold the controller as its input delegate.
  auto controller = std::make_shared<KeyboardViewController>(device_, field, fakeHomeScreens());
  field.setInputDelegate(controller);

  field.setText("hello there");
  field.setInsertionPoint(5);
  // setText and setInsertionPoint each report on a later turn, so nothing is posted until the loop
  // runs. Then the two reports give two clicks.
  EXPECT_EQ(buttonClicks_, 0);
  loop_.runUntilIdle();
  EXPECT_EQ(buttonClicks_, 2);
  EXPECT_EQ(controller->inputReadTextBefore(), "hello");
  EXPECT_EQ(controller->inputReadTextAfter(), " there");

  field.setText("");
  // Emptying the field still posts a click, but empty context keeps the earlier snapshot.
  loop_.runUntilIdle();
  EXPECT_EQ(buttonClicks_, 3);
  EXPECT_EQ(controller->inputReadText(), "hello there");

  field.setText("one two three four");
  field.setInsertionPoint(8);
  // With a limit of 4 and the cursor at 8 in "one two three four", the before side is "two " and
  // the after side is "thre", which join to "two thre".
  field.setContextLimit(4);
  loop_.runUntilIdle();
  EXPECT_EQ(controller->inputReadText(), "two thre");
}

}  // namespace
}  // namespace lumeno::keyboard
