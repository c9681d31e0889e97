/*
 * Tests ViewHost, which calls a body function with an Environment to build views, renders them
 * into numbered frames and commits each frame. The fixture gives every host the same virtual-time
 * RunLoop and NotificationCenter, so a test renders either with renderNow or by running the loop,
 * and posts notifications directly. Across frames, identity decides which nodes appear or
 * disappear, which onReceive subscriptions are live and which closures input reaches. tap,
 * editText, setFocus, setHeld and exitCommand render pending changes first and refuse views that
 * are no longer on screen. Several cases let an action destroy its own host.
 */
#include "ui/view_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/node.h"
#include "ui/transaction.h"
#include "ui/views.h"

namespace lumeno::ui {
namespace {

using platform::NotificationCenter;
using platform::RunLoop;

class ViewHostTest : public ::testing::Test {
 protected:
  // Fields in order: the run loop, the notification center and a third value left default; with a
  // null loop nothing schedules frames, as the last test shows.
  ViewHostOptions options() { return {&loop_, &center_, {}}; }

  // runUntilIdle drains the renders that hosts schedule on this loop.
  RunLoop loop_{RunLoop::Time::virtualTime};
  NotificationCenter center_;
  // Actions append to this log so tests can check their order.
  std::vector<std::string> events_;
};

// A row of texts with explicit ids that report their appearing and disappearing.
View trackedRow(const std::vector<std::string>& items, std::vector<std::string>& events) {
  std::vector<View> children;
  for (const std::string& item : items) {
    // Each item is both the text and the id, so identity follows the item and not its position.
    // The closures copy item but hold events by reference, so events must outlive every render.
    children.push_back(Text(item) | id(item) |
                       onAppear([&events, item] { events.push_back("+" + item); }) |
                       onDisappear([&events, item] { events.push_back("-" + item); }));
  }
  return HStack(std::move(children));
}

TEST_F(ViewHostTest, FirstFrameMakesEveryNodeAppearInTreeOrder) {
  ViewHost host(
      [&](const Environment&) {
        return VStack({Text("a") | onAppear([&] { events_.push_back("a"); }),
                       HStack({Text("b") | onAppear([&] { events_.push_back("b"); })}) |
                           onAppear([&] { events_.push_back("row"); })}) |
               onAppear([&] { events_.push_back("root"); });
      },
      options());
  // A new host has not rendered yet but already wants its first frame.
  EXPECT_EQ(host.frameNumber(), 0u);
  EXPECT_TRUE(host.needsRender());
  host.renderNow();
  EXPECT_EQ(host.frameNumber(), 1u);
  // Appear actions run in tree order, parent before children: root, then a, then the row, then b.
  EXPECT_EQ(events_, (std::vector<std::string>{"root", "a", "row", "b"}));
  // The appear actions may have changed state, so one more frame follows; nothing appears again.
  EXPECT_TRUE(host.needsRender());
  // Running the loop produces the extra frame; the count stays at 4 because nodes kept across
  // frames do not appear again.
  loop_.runUntilIdle();
  EXPECT_EQ(host.frameNumber(), 2u);
  EXPECT_EQ(events_.size(), 4u);
}

TEST_F(ViewHostTest, AppearAndDisappearFollowIdentity) {
  struct Case {
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> after;
    std::vector<std::string> events;  // after the second render
  };
  // Worked case: going from a,b to c,a, b is gone and c is new, and the disappear of b is logged
  // before the appear of c. Reordering alone logs nothing, since ids rather than positions give
  // identity.
  const Case cases[] = {
      {"same ids", {"a", "b"}, {"a", "b"}, {}},
      {"reordered ids keep identity", {"a", "b", "c"}, {"c", "a", "b"}, {}},
      {"new id appears", {"a"}, {"a", "b"}, {"+b"}},
      {"removed id disappears first", {"a", "b"}, {"c", "a"}, {"-b", "+c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> items = c.before;
    std::vector<std::string> events;
    ViewHost host([&](const Environment&) { return trackedRow(items, events); }, options());
    host.renderNow();
    // Drops the first render's appear events so only the change from before to after is checked.
    events.clear();
    items = c.after;
    host.renderNow();
    EXPECT_EQ(events, c.events);
  }
}

TEST_F(ViewHostTest, PositionalIdentityChangesWhenKindAtAPositionChanges) {
  bool isLoading = false;
  ViewHost host(
      [&](const Environment&) {
        // Without ids, the first child's identity is position plus kind. Swapping Text for
        // ProgressView at position 0 therefore makes a new node, and swapping back makes the row
        // appear again. "same" keeps its identity at position 1 and appears only once.
        return HStack({isLoading ? ProgressView() | onAppear([&] { events_.push_back("spinner"); })
                                 : Text("row") | onAppear([&] { events_.push_back("row"); }),
                       Text("same") | onAppear([&] { events_.push_back("same"); })});
      },
      options());
  host.renderNow();
  isLoading = true;
  host.renderNow();
  isLoading = false;
  host.renderNow();
  EXPECT_EQ(events_, (std::vector<std::string>{"row", "same", "spinner", "row"}));
}

TEST_F(ViewHostTest, OnReceiveLivesExactlyWhileItsNodeIsCommitted) {
  bool showBack = true;
  int received = 0;
  ViewHost host(
      [&](const Environment&) {
        return HStack({showBack
                           ? Button("back", [] {}) | onReceive("ButtonClicked", [&] { ++received; })
                           : Text("home")});
      },
      options());
  center_.post("ButtonClicked");
  // Subscriptions start at the first commit, so a post before it reaches nothing.
  EXPECT_EQ(received, 0);  // nothing is on screen before the first commit

  host.renderNow();
  center_.post("ButtonClicked");
  center_.post("Other");
  // Only the subscribed name counts, so "Other" leaves the count at 1.
  EXPECT_EQ(received, 1);

  showBack = false;
  center_.post("ButtonClicked");
  EXPECT_EQ(received, 2);  // still committed until the next render
  host.renderNow();
  // Once the Text has replaced the button, the button's subscription is gone.
  center_.post("ButtonClicked");
  EXPECT_EQ(received, 2);

  showBack = true;
  // A new button at the same identity subscribes again.
  host.renderNow();
  center_.post("ButtonClicked");
  EXPECT_EQ(received, 3);
}

TEST_F(ViewHostTest, OnReceiveAndTapCallTheNewestClosure) {
  int generation = 1;
  std::vector<int> seen;
  ViewHost host(
      [&](const Environment&) {
        // Captures the value, as a body that copies its state would.
        const int captured = generation;
        // Each render makes new closures that capture that render's generation.
        return VStack(
            {Button("go", [&seen, captured] { seen.push_back(captured); }) | id("go") |
             onReceive("ButtonClicked", [&seen, captured] { seen.push_back(-captured); })});
      },
      options());
  host.renderNow();
  generation = 2;
  host.renderNow();
  ASSERT_TRUE(host.tap("vstack/#go"));
  center_.post("ButtonClicked");
  // After the second render, both the tap and the notification reach the generation 2 closures and
  // neither reaches generation 1.
  EXPECT_EQ(seen, (std::vector<int>{2, -2}));
}

// Escape goes to the innermost view on screen that can be left, once; none on screen: nothing.
TEST_F(ViewHostTest, ExitCommandRunsTheInnermostViewsAction) {
  bool showsPanel = true;
  ViewHost host(
      [&](const Environment&) {
        // The panel's exit action hides the panel, so the next exitCommand finds only the screen's
        // action.
        View panel = showsPanel ? HStack({Text("panel"), Spacer()}) | onExitCommand([&] {
                                    events_.push_back("panel");
                                    showsPanel = false;
                                  })
                                : Text("list");
        // The screen's action sits on the outer stack, so while the panel is shown the panel's
        // action is the innermost.
        return VStack({Text("screen"), std::move(panel)}) |
               onExitCommand([&] { events_.push_back("screen"); });
      },
      options());
  EXPECT_TRUE(host.exitCommand()) << "renders what is pending first";
  EXPECT_EQ(events_, std::vector<std::string>{"panel"});
  EXPECT_TRUE(host.exitCommand()) << "the panel is gone: the screen around it is left";
  EXPECT_EQ(events_, (std::vector<std::string>{"panel", "screen"}));

  ViewHost plain([](const Environment&) { return Text("nothing to leave"); }, options());
  EXPECT_FALSE(plain.exitCommand());
}

TEST_F(ViewHostTest, OnReceiveResubscribesWhenTheNameChanges) {
  std::string name = "First";
  int received = 0;
  ViewHost host(
      [&](const Environment&) { return Text("x") | onReceive(name, [&] { ++received; }); },
      options());
  host.renderNow();
  name = "Second";
  host.renderNow();
  // After the rename, the old name's subscription is dropped, so only "Second" counts: received is
  // 1, not 2.
  center_.post("First");
  center_.post("Second");
  EXPECT_EQ(received, 1);
}

TEST_F(ViewHostTest, ATapRendersWhatEarlierInputChangedBeforeItIsDispatched) {
  int count = 0;
  ViewHost host([&](const Environment&) { return Button(std::to_string(count), [&] { ++count; }); },
                options());
  loop_.runUntilIdle();
  ASSERT_TRUE(host.tap("button"));
  EXPECT_TRUE(host.needsRender());
  // The tap ran its action and asked for a render without rendering, so this is still frame 1.
  EXPECT_EQ(host.frameNumber(), 1u);
  // The second tap renders the pending change first, so it hits the frame 2 button showing "1" and
  // then raises count to 2.
  ASSERT_TRUE(host.tap("button"));
  EXPECT_EQ(host.frameNumber(), 2u) << "the first tap's change was rendered first";
  EXPECT_EQ(host.outline(), "Button\n  Text \"1\"\n");
  // Running the loop renders the second tap's change as frame 3.
  loop_.runUntilIdle();
  EXPECT_EQ(host.frameNumber(), 3u);
  EXPECT_EQ(host.outline(), "Button\n  Text \"2\"\n");
}

TEST_F(ViewHostTest, InputNeverReachesAViewThatThePendingStateNoLongerShows) {
  // The keyboard's views point into it; once it is released they must not be reached.
  struct Keyboard {
    std::string text;
    bool isFocused = false;
  };
  struct Case {
    const char* name;
    std::function<platform::Result<void>(ViewHost&)> dispatch;
  };
  const Case cases[] = {
      {"tap", [](ViewHost& host) { return host.tap("vstack/#key"); }},
      {"edit", [](ViewHost& host) { return host.editText("vstack/#field", "x"); }},
      {"focus", [](ViewHost& host) { return host.setFocus("vstack/#field", true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto keyboard = std::make_unique<Keyboard>();
    std::vector<std::string> reached;
    ViewHost host(
        [&](const Environment&) {
          // Without a keyboard the body shows neither the key nor the field.
          if (!keyboard) return VStack({Text("no keyboard")});
          // The bindings read the keyboard through a raw pointer, so they must never run after
          // keyboard.reset().
          Keyboard* k = keyboard.get();
          return VStack({Button("key", [&reached] { reached.push_back("key"); }) | id("key"),
                         TextField("field",
                                   {[k] { return k->text; },
                                    [&reached](std::string) { reached.push_back("text"); }},
                                   {[k] { return k->isFocused; },
                                    [&reached](bool) { reached.push_back("focus"); }}) |
                             id("field")});
        },
        options());
    host.renderNow();
    ASSERT_TRUE(c.dispatch(host)) << "on screen while the keyboard is there";
    ASSERT_EQ(reached.size(), 1u);

    keyboard.reset();
    host.invalidate();
    // invalidate only marks the host. The dispatch renders first, finds the identity gone and
    // returns notOnScreen without calling any action or binding, so reached stays at 1.
    const auto result = c.dispatch(host);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, static_cast<int>(ViewHostError::notOnScreen));
    EXPECT_EQ(reached.size(), 1u);
    // The outline shows the frame that the dispatch itself rendered.
    EXPECT_EQ(host.outline(), "VStack\n  Text \"no keyboard\"\n");
  }
}

TEST_F(ViewHostTest, AnAppearActionOfTheRenderBeforeATapMayDestroyTheHost) {
  bool isClosing = false;
  bool tapped = false;
  std::unique_ptr<ViewHost> host;
  host = std::make_unique<ViewHost>(
      [&](const Environment&) {
        // This appear action resets the unique_ptr that owns the host, destroying it during its
        // own render.
        if (isClosing) return VStack({Text("closing") | onAppear([&] { host.reset(); })});
        return VStack({Button("go", [&] { tapped = true; })});
      },
      options());
  host->renderNow();
  isClosing = true;
  host->invalidate();
  // tap renders first, and that render's appear action destroys the host; tap still returns
  // notOnScreen and never reaches the button.
  const auto result = host->tap("vstack/0.button");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, static_cast<int>(ViewHostError::notOnScreen));
  EXPECT_EQ(host, nullptr);
  EXPECT_FALSE(tapped);
}

TEST_F(ViewHostTest, TapRefusesWhatIsNotAnEnabledButtonOnScreen) {
  bool tapped = false;
  ViewHost host(
      [&](const Environment&) {
        return VStack({Text("label"), Button("off", [&] { tapped = true; }) | disabled()});
      },
      options());
  host.renderNow();
  struct Case {
    const char* action;
    ViewHostError error;
  };
  // A plain text has no action, and a position or empty identity that is not there matches
  // nothing, so all three give notOnScreen. Only a button that exists but is disabled gives
  // disabled.
  const Case cases[] = {
      {"vstack/0.text", ViewHostError::notOnScreen},
      {"vstack/9.button", ViewHostError::notOnScreen},
      {"", ViewHostError::notOnScreen},
      {"vstack/1.button", ViewHostError::disabled},
  };
  for (const Case& c : cases) {
    const auto result = host.tap(c.action);
    ASSERT_FALSE(result) << c.action;
    // Errors carry the "ui" domain and the ViewHostError value as code.
    EXPECT_EQ(result.error().domain, "ui");
    EXPECT_EQ(result.error().code, static_cast<int>(c.error)) << c.action;
  }
  EXPECT_FALSE(tapped);
  // Refused taps leave nothing to render.
  EXPECT_FALSE(host.needsRender());
}

// A holdable button goes down and up by its identity; the frame says it can be held, and a
// release of a view that is gone is no error, since whatever it held went with it.
TEST_F(ViewHostTest, AHoldableButtonIsHeldAndLetGo) {
  bool isShown = true;
  ViewHost host(
      [&](const Environment&) {
        std::vector<View> row = {Button("tap", [&] { events_.push_back("tap"); }) | id("plain")};
        if (isShown) {
          row.push_back(
              Button("hold", [&] { events_.push_back("tap"); }) | id("held") |
              onHold([&] { events_.push_back("down"); }, [&] { events_.push_back("up"); }));
        }
        return HStack(std::move(row));
      },
      options());
  host.renderNow();
  // json marks only the button with onHold as holdable; the plain button lacks the key entirely.
  EXPECT_EQ(host.json()["root"]["children"][1]["holdable"], true);
  EXPECT_FALSE(host.json()["root"]["children"][0].contains("holdable"));
  EXPECT_NE(host.outline().find("Button #held .onHold"), std::string::npos) << host.outline();

  // Identities come from findAction on the committed tree; value_or gives an empty identity if
  // nothing matches.
  const std::string held = host.tree().findAction("held").value_or("");
  const std::string plain = host.tree().findAction("plain").value_or("");
  ASSERT_TRUE(host.setHeld(held, true).has_value());
  ASSERT_TRUE(host.setHeld(held, true).has_value());
  ASSERT_TRUE(host.setHeld(held, false).has_value());
  // Each setHeld(true) runs the down action, so two presses and one release log down, down, up.
  EXPECT_EQ(events_, (std::vector<std::string>{"down", "down", "up"}));
  EXPECT_TRUE(host.needsRender());

  // A button without onHold and an unknown identity both give notOnScreen.
  for (const std::string& action : {plain, std::string("nowhere")}) {
    const auto result = host.setHeld(action, true);
    ASSERT_FALSE(result) << action;
    EXPECT_EQ(result.error().code, static_cast<int>(ViewHostError::notOnScreen));
  }
  isShown = false;
  host.invalidate();
  // Once the held button is gone, a release succeeds without running up while a press fails, so
  // the log stays at three entries.
  EXPECT_TRUE(host.setHeld(held, false).has_value());
  EXPECT_FALSE(host.setHeld(held, true).has_value());
  EXPECT_EQ(events_.size(), 3u);
}

TEST_F(ViewHostTest, TextFieldEditsAndFocusGoThroughTheBindings) {
  std::string text;
  bool isFocused = false;
  ViewHost host(
      [&](const Environment&) {
        return VStack(
            {TextField("Her name", Binding<std::string>::to(text), Binding<bool>::to(isFocused)),
             TextField("read only", Binding<std::string>{[] { return std::string("x"); }, {}})});
      },
      options());
  host.renderNow();
  // Edits and focus go straight to the binding setters; the frame shows them only after the loop
  // renders.
  ASSERT_TRUE(host.editText("vstack/0.textfield", "Anna"));
  ASSERT_TRUE(host.setFocus("vstack/0.textfield", true));
  EXPECT_EQ(text, "Anna");
  EXPECT_TRUE(isFocused);
  loop_.runUntilIdle();
  EXPECT_EQ(host.json()["root"]["children"][0]["text"], "Anna");
  EXPECT_EQ(host.json()["root"]["children"][0]["isFocused"], true);

  // The second field is made with a getter and no setter and with no focus binding, so edits and
  // focus both give notBound. The bare vstack is not a field, so it gives notOnScreen.
  EXPECT_EQ(host.editText("vstack/1.textfield", "y").error().code,
            static_cast<int>(ViewHostError::notBound));
  EXPECT_EQ(host.setFocus("vstack/1.textfield", true).error().code,
            static_cast<int>(ViewHostError::notBound));
  EXPECT_EQ(host.editText("vstack", "y").error().code,
            static_cast<int>(ViewHostError::notOnScreen));
}

TEST_F(ViewHostTest, WithAnimationMarksTheNextFrameOnly) {
  double scale = 1.0;
  ViewHost host(
      [&](const Environment&) {
        return Button("Openers",
                      [&] {
                        scale = 1.2;
                        withAnimation([&] { scale = 1.0; });
                      }) |
               ui::scale(scale);
      },
      options());
  loop_.runUntilIdle();
  EXPECT_EQ(host.frameAnimation(), std::nullopt);
  ASSERT_TRUE(host.tap("button"));
  loop_.runUntilIdle();
  EXPECT_EQ(host.frameAnimation(), Animation::standard());
  // json reports the standard animation's curve as "easeInOut".
  EXPECT_EQ(host.json()["animation"]["curve"], "easeInOut");
  host.invalidate();
  loop_.runUntilIdle();
  EXPECT_EQ(host.frameAnimation(), std::nullopt);
}

TEST_F(ViewHostTest, AnimationRequestedOutsideAnActionGoesToTheNextRender) {
  bool isOpen = false;
  ViewHost host([&](const Environment&) { return Text(isOpen ? "open" : "closed"); }, options());
  loop_.runUntilIdle();
  // withAnimation is called with no action running, so its spring animation is kept for the next
  // render.
  withAnimation(Animation::spring(0.5, 1.0, 0), [&] { isOpen = true; });
  host.invalidate();
  loop_.runUntilIdle();
  EXPECT_EQ(host.frameAnimation(), Animation::spring(0.5, 1.0, 0));
}

TEST_F(ViewHostTest, AppearActionThatChangesStateGetsAnotherFrame) {
  int starts = 0;
  ViewHost host(
      [&](const Environment&) {
        return VStack({Text(std::to_string(starts)) | id("result") | onAppear([&] { ++starts; })});
      },
      options());
  // The appear action raises starts, which changes the text, so a second frame follows. The node
  // keeps its id and does not appear again: starts is 1 and the frame number is 2.
  loop_.runUntilIdle();
  EXPECT_EQ(starts, 1);  // the result row appeared once, however many frames followed
  EXPECT_EQ(host.frameNumber(), 2u);
  EXPECT_EQ(host.outline(), "VStack\n  Text #result \"1\" .onAppear\n");
}

TEST_F(ViewHostTest, AnActionMayDestroyItsHost) {
  std::unique_ptr<ViewHost> host;
  host = std::make_unique<ViewHost>(
      [&](const Environment&) {
        return VStack({Button("close", [&] { host.reset(); }) | onAppear([] {}),
                       Text("x") | onReceive("Gone", [&] { host.reset(); })});
      },
      options());
  host->renderNow();
  // The button's action resets the owning pointer in the middle of tap, and tap still reports
  // success.
  ASSERT_TRUE(host->tap("vstack/0.button"));
  EXPECT_EQ(host, nullptr);
  loop_.runUntilIdle();  // the render it had asked for was cancelled with it

  host = std::make_unique<ViewHost>(
      [&](const Environment&) { return Text("x") | onReceive("Gone", [&] { host.reset(); }); },
      options());
  host->renderNow();
  // A notification handler may destroy the host. Its subscription goes with it, so the second post
  // reaches nothing.
  center_.post("Gone");
  EXPECT_EQ(host, nullptr);
  center_.post("Gone");
}

TEST_F(ViewHostTest, AppearanceIsAnEnvironmentValue) {
  ViewHost host(
      [&](const Environment& environment) {
        return Text(environment.appearance == Appearance::dark ? "dark" : "light") |
               foreground(Color::blue());
      },
      options());
  loop_.runUntilIdle();
  // setAppearance changes the Environment the body receives and asks for a render.
  host.setAppearance(Appearance::dark);
  EXPECT_TRUE(host.needsRender());
  loop_.runUntilIdle();
  EXPECT_EQ(host.json()["appearance"], "dark");
  EXPECT_EQ(host.json()["root"]["text"], "dark");
  // The frame reports colors as hex strings resolved for the current appearance.
  EXPECT_EQ(host.json()["root"]["color"], "#0A84FF");
}

TEST_F(ViewHostTest, CommitObserverSeesEachCommittedFrame) {
  std::vector<std::uint64_t> frames;
  ViewHost host([&](const Environment&) { return Text("x"); }, options());
  host.setCommitObserver([&] { frames.push_back(host.frameNumber()); });
  loop_.runUntilIdle();
  // Two invalidates before the loop runs fold into one frame, so the observer sees only frames 1
  // and 2.
  host.invalidate();
  host.invalidate();
  loop_.runUntilIdle();
  EXPECT_EQ(frames, (std::vector<std::uint64_t>{1, 2}));
}

TEST_F(ViewHostTest, WithoutARunLoopOnlyRenderNowRenders) {
  // With a null run loop needsRender is true, but nothing schedules the frame: running the
  // fixture's loop renders nothing until renderNow is called.
  ViewHost host([&](const Environment&) { return Text("x"); }, {nullptr, &center_, {}});
  EXPECT_TRUE(host.needsRender());
  loop_.runUntilIdle();
  EXPECT_EQ(host.frameNumber(), 0u);
  host.renderNow();
  EXPECT_EQ(host.frameNumber(), 1u);
  EXPECT_EQ(host.outline(), "Text \"x\"\n");
}

}  // namespace
}  // namespace lumeno::ui
