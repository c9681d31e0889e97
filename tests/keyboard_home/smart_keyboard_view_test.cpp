/*
 * Drives the keyboard's home screen end to end. A KeyboardViewController is wired to a host text
 * field, a recording application as its next responder and a scripted completion server, and
 * builds a SmartKeyboardView. A ViewHost renders that view's body so tests can tap controls by
 * label or id and compare the committed outline. The view's work and re-renders are queued on a
 * virtual-time run loop, so most taps are followed by running that loop until idle. The tests
 * cover the home row's look, the Saved list, localised labels, opening and leaving the feature
 * menu, undo after Improve, the full-access hint row, tap scaling, the links out, reappearance and
 * typing.
 */
#include "keyboard_home/smart_keyboard_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/conversation_opener_type.h"
#include "completion/network_manager.h"
#include "fakes/fresh_defaults_store.h"
#include "fakes/recording_application.h"
#include "fakes/scripted_http_server.h"
#include "host/host_text_field.h"
#include "keyboard/answer_history.h"
#include "keyboard/keyboard_view_controller.h"
#include "keyboard/localized_string.h"
#include "menu/menu_services.h"
#include "platform/random.h"
#include "platform/run_loop.h"
#include "ui/view_host.h"

namespace lumeno::keyboard_home {
namespace {

using catalogue::ConversationOpenerType;
using keyboard::KeyboardViewController;
using keyboard::localizedString;
using keyboard::setDefaultStringsTable;
using keyboard::SharedSettings;
using List = std::vector<std::string>;

// Each test gets a fresh fixture. Members are declared in dependency order because C++ initialises
// them in that order, and field_, network_, controller_ and host_ read members declared before
// them.
class SmartKeyboardViewTest : public ::testing::Test {
 protected:
  // Wiring comes before appear(). The application must be the responder before any link is tapped,
  // and the field must feed the controller. Full access is on, so features open the menu unless a
  // test turns it off.
  SmartKeyboardViewTest() {
    controller_->setNextResponder(application_.get());
    field_.setInputDelegate(controller_);
    device_.setFullAccess(true);
    appear();
  }

  // The keyboard comes on screen: a new home screen, shown by the test's host.
  void appear() {
    controller_->keyboardWillAppear();
    // The controller builds a new root view on each appearance. If that view is not a
    // SmartKeyboardView, the cast yields null and the fatal assertion returns from this helper
    // only.
    view_ = std::dynamic_pointer_cast<SmartKeyboardView>(controller_->rootView());
    ASSERT_NE(view_, nullptr);
    // Without this hook, state changes inside the view would never ask the host for a new render.
    view_->setInvalidate([this] { host_.invalidate(); });
    // The first render is requested explicitly and committed by draining the loop, so tests start
    // from a drawn home screen.
    host_.invalidate();
    loop_.runUntilIdle();
  }

  void tap(const std::string& labelOrId) {
    const auto action = host_.tree().findAction(labelOrId);
    // Lookup works by visible text such as "Openers" or by id such as "home.saved". On failure the
    // current outline is printed, to show what was on screen instead.
    ASSERT_TRUE(action.has_value()) << labelOrId << " is not on screen:\n" << host_.outline();
    ASSERT_TRUE(host_.tap(*action).has_value());
  }
  bool isOnScreen(const std::string& labelOrId) const {
    return host_.tree().findAction(labelOrId).has_value();
  }
  // The lines of the committed outline up to the typing keyboard.
  std::string featureAreaOutline() const {
    const auto outline = host_.outline();
    // If the typing keyboard's line is absent, find returns npos and substr(0, npos) keeps the
    // whole outline.
    return outline.substr(0, outline.find("  VStack(spacing: 11) #typingKeyboard"));
  }

  // Virtual time lets tests jump over delays such as the undo timeout with advanceBy instead of
  // waiting for them.
  platform::RunLoop loop_{platform::RunLoop::Time::virtualTime};
  lumeno::testing::ScriptedHttpServer completionServer_;
  net::HttpClient http_;
  completion::NetworkManager network_{http_, completionServer_.baseUrl()};
  platform::SeededRandom random_{7};
  host::DeviceState device_{fakes::freshDefaultsStore()};
  host::HostTextField field_{loop_, "Hi"};
  std::shared_ptr<fakes::RecordingApplication> application_ =
      std::make_shared<fakes::RecordingApplication>();
  // The factory is given a lambda rather than ready services. Each call of the lambda returns
  // MenuServices pointing at this fixture's network manager and seeded random source, with
  // settings over a fresh shared-suite store.
  std::shared_ptr<KeyboardViewController> controller_ = std::make_shared<KeyboardViewController>(
      device_, field_, smartKeyboardViewFactory([this] {
        return menu::MenuServices{
            .networkManager = &network_,
            .random = &random_,
            .settings =
                SharedSettings(fakes::freshDefaultsStore(platform::DefaultsStore::kSharedSuite)),
        };
      }));
  std::shared_ptr<SmartKeyboardView> view_;
  // The host renders whatever view_ holds at render time, and an empty view before appear() has
  // set it.
  ui::ViewHost host_{[this](const ui::Environment& environment) {
    return view_ ? view_->body(environment) : ui::View();
  }};
};

TEST_F(SmartKeyboardViewTest, ANewHomeScreenShowsTheHomeRow) {
  // A new home screen has no menu pages, and all three feature scales are at rest.
  EXPECT_TRUE(view_->pageStack().empty());
  EXPECT_EQ(view_->scaleOpeners(), 1.0);
  EXPECT_EQ(view_->scaleImprove(), 1.0);
  EXPECT_EQ(view_->scaleReply(), 1.0);
  // Only the feature area above the typing keyboard is compared; key.q then shows that the
  // keyboard is drawn below it.
  EXPECT_EQ(featureAreaOutline(), R"(VStack(spacing: 0) #smartKeyboard
  HStack(spacing: 0) #homeRow
    Spacer .frame(width: 17)
    HStack(spacing: 4) #home.openers .padding(8) .background(purple) .clip(roundedRectangle(10, continuous)) .scale(1) .onTap
      Symbol "quote.bubble.fill" .font(14) .foreground(white)
      Text "Openers" .font(14, bold) .foreground(white)
    Spacer .frame(width: 8)
    HStack(spacing: 4) #home.improve .padding(8) .background(teal) .clip(roundedRectangle(10, continuous)) .scale(1) .onTap
      Symbol "lightbulb.fill" .font(14) .foreground(white)
      Text "Improve" .font(14, bold) .foreground(white)
    Spacer .frame(width: 8)
    HStack(spacing: 4) #home.reply .padding(8) .background(blue) .clip(roundedRectangle(10, continuous)) .scale(1) .onTap
      Symbol "arrowshape.turn.up.left" .font(14) .foreground(white)
      Text "Reply" .font(14, bold) .foreground(white)
    Spacer(minLength: 8)
    Button #home.saved .buttonStyle(MenuButtonStyle)
      Symbol "bookmark.fill" .font(18) .foreground(white) .frame(width: 32, height: 32) .background(#B24A00) .clip(roundedRectangle(8, continuous)) .padding(4)
    Button #home.settings .buttonStyle(MenuButtonStyle)
      Symbol "gearshape" .font(18) .foreground(white) .frame(width: 32, height: 32) .background(gray) .clip(roundedRectangle(8, continuous)) .padding(4)
    Spacer .frame(width: 5)
)");
  EXPECT_TRUE(isOnScreen("key.q"));
}

TEST_F(SmartKeyboardViewTest, SavedInsertsAFavouriteAsAnAnswerIsInserted) {
  auto store = fakes::freshDefaultsStore(platform::DefaultsStore::kSharedSuite);
  keyboard::AnswerHistory history(store);
  // Both dereferences assume keep succeeded. The times 1, 2 and 3 fix the order of the history.
  const auto starred = **history.keep({.text = "Anna, you had me at hello", .time = 1});
  ASSERT_TRUE(history.keep({.text = "not starred", .time = 2}));
  const auto older = **history.keep({.text = "Coffee?", .time = 3});
  ASSERT_TRUE(history.setFavourite(starred, true));
  ASSERT_TRUE(history.setFavourite(older, true));

  tap("home.saved");
  loop_.runUntilIdle();
  EXPECT_TRUE(view_->showSaved());
  // Favourites are listed newest first: "Coffee?" (time 3) comes before the greeting (time 1), and
  // the unstarred entry is left out.
  EXPECT_EQ(view_->favourites(), (List{"Coffee?", "Anna, you had me at hello"}));
  EXPECT_FALSE(isOnScreen("home.openers"));
  // saved.2 is the second row, the greeting. It is inserted after "Hi" with a space between, and
  // the Saved list closes back to the home row.
  tap("saved.2");
  loop_.runUntilIdle();
  EXPECT_EQ(field_.text(), "Hi Anna, you had me at hello");
  EXPECT_FALSE(view_->showSaved());
  EXPECT_TRUE(isOnScreen("home.openers"));
  EXPECT_EQ(history.entries().size(), 3u) << "inserting a favourite keeps nothing new";
}

TEST_F(SmartKeyboardViewTest, SavedWithoutFavouritesSaysHowToGetOne) {
  tap("home.saved");
  loop_.runUntilIdle();
  // With no favourites the list shows guidance instead of rows, and saved.back leaves without
  // touching the field.
  EXPECT_NE(host_.outline().find("No favourites yet: star answers in Lumeno's History."),
            std::string::npos)
      << host_.outline();
  tap("saved.back");
  loop_.runUntilIdle();
  EXPECT_TRUE(isOnScreen("home.openers"));
  EXPECT_EQ(field_.text(), "Hi");
}

TEST_F(SmartKeyboardViewTest, HomeRowTextsComeFromTheStringsTable) {
  // setDefaultStringsTable returns the table it replaced. Restoring it right after the render
  // keeps later tests on the default strings, while the committed tree still holds the translated
  // label.
  auto previous = setDefaultStringsTable({{"Reply", "Antworten"}});
  host_.renderNow();
  setDefaultStringsTable(std::move(previous));
  EXPECT_TRUE(isOnScreen("Antworten"));
  // A label missing from the table falls back to its English text.
  EXPECT_TRUE(isOnScreen("Openers"));
  EXPECT_FALSE(isOnScreen("Reply"));
}

TEST_F(SmartKeyboardViewTest, AFeatureWithFullAccessOpensTheMenuOnItsRootPage) {
  struct Case {
    const char* label;
    ConversationOpenerType kind;
    const char* hintStart;
  };
  // Each feature label is paired with the opener type of the root page it opens and with the first
  // words of that page's hint.
  const std::vector<Case> cases = {
      {"Openers", ConversationOpenerType::compliment, "Start your chats with a bang!"},
      {"Improve", ConversationOpenerType::improve, "Need a makeover for your messages?"},
      {"Reply", ConversationOpenerType::reply, "Struggling to find the right response?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets a fresh appearance, so it starts from the home row rather than from the
    // previous case's menu.
    appear();
    tap(c.label);
    loop_.runUntilIdle();

    ASSERT_EQ(view_->pageStack().size(), 1u);
    const auto& root = view_->pageStack().front();
    EXPECT_EQ(root.type, c.kind);
    EXPECT_EQ(root.title, "");
    EXPECT_TRUE(root.hint && root.hint->starts_with(c.hintStart));
    // The root page has an empty title, a hint and at least one child row.
    EXPECT_TRUE(root.children && !root.children->empty());
    EXPECT_NE(view_->menu(), nullptr);
    EXPECT_NE(host_.tree().find("#smartKeyboard/#menu"), nullptr) << host_.outline();
    // The menu's explanation card shows the feature's hint.
    EXPECT_NE(host_.outline().find("Text \"" + *root.hint + "\""), std::string::npos);
    // While the menu shows, the settings button is hidden but the typing keyboard stays.
    EXPECT_FALSE(isOnScreen("home.settings"));
    EXPECT_TRUE(isOnScreen("key.q"));
  }
}

TEST_F(SmartKeyboardViewTest, LeavingTheMenuBringsBackTheHomeRowAndStartsAfresh) {
  tap("Openers");
  loop_.runUntilIdle();
  const auto firstRoot = view_->pageStack().front().id;
  // chevron.left on the root page leaves the menu entirely and empties the page stack.
  tap("chevron.left");
  loop_.runUntilIdle();

  EXPECT_TRUE(view_->pageStack().empty());
  EXPECT_EQ(view_->menu(), nullptr);
  EXPECT_TRUE(isOnScreen("home.settings"));

  tap("Openers");
  loop_.runUntilIdle();
  ASSERT_EQ(view_->pageStack().size(), 1u);
  // Reopening builds a new root page with a new id, so nothing carries over from the first visit.
  EXPECT_NE(view_->pageStack().front().id, firstRoot);
}

TEST_F(SmartKeyboardViewTest, AfterAnImproveTheHomeRowOffersUndoForAMoment) {
  // This is a minimal chat completion whose only choice says "Hi there.", and it is enqueued once
  // per pass.
  const std::string answer =
      R"({"id":"c","object":"chat.completion","created":1,"model":"m","usage":{},"choices":[)"
      R"({"index":0,"message":{"role":"assistant","content":"Hi there."},"finish_reason":"stop"}]})";
  // Both branches run in one test. Each pass resets the field and calls appear() for a fresh home
  // screen.
  for (bool isTapped : {true, false}) {
    SCOPED_TRACE(isTapped ? "tapped" : "left alone");
    field_.setText("hi ther");
    // The cursor sits after "hi", so undo must restore both the text and insertion point 2.
    field_.setInsertionPoint(2);
    appear();
    completionServer_.enqueue(lumeno::testing::ScriptedReply::with(200, answer));
    tap("Improve");
    loop_.runUntilIdle();
    tap("Check Grammar");
    // The answer travels through the scripted server, so the loop runs until the field shows it,
    // for at most one virtual minute.
    ASSERT_TRUE(
        loop_.runUntil([&] { return field_.text() == "Hi there."; }, std::chrono::minutes(1)));
    loop_.runUntilIdle();
    tap("chevron.left");
    loop_.runUntilIdle();
    ASSERT_TRUE(view_->pageStack().empty());
    ASSERT_TRUE(isOnScreen("undo")) << host_.outline();
    EXPECT_FALSE(isOnScreen("home.saved")) << "Undo takes Saved's place while it shows";
    if (isTapped) {
      tap("undo");
      loop_.runUntilIdle();
      EXPECT_EQ(field_.text(), "hi ther");
      EXPECT_EQ(field_.insertionPoint(), 2u);
      EXPECT_FALSE(isOnScreen("undo"));
    } else {
      // Advancing by exactly kUndoAfterImproveTime is enough to retire the undo button, and the
      // field keeps the improved text.
      loop_.advanceBy(menu::kUndoAfterImproveTime);
      loop_.runUntilIdle();
      EXPECT_FALSE(isOnScreen("undo"));
      EXPECT_EQ(field_.text(), "Hi there.");
    }
    // In both branches Saved returns once undo is gone.
    EXPECT_TRUE(isOnScreen("home.saved"));
  }
}

TEST_F(SmartKeyboardViewTest, WithoutFullAccessTheHintRowLinksOutAndKeepsTheStack) {
  // Full access is turned off before the tap, so the tap pushes a page but the hint row shows
  // instead of the menu.
  device_.setFullAccess(false);
  tap("Reply");
  loop_.runUntilIdle();
  EXPECT_EQ(featureAreaOutline(), R"(VStack(spacing: 0) #smartKeyboard
  HStack #hintRow
    HStack #hint.fullAccess .padding(8) .background(yellow) .scale(1) .padding(top: 5) .onTap
      Symbol "keyboard" .font(14) .foreground(blue)
      Text "Allow 'Full Access' in Keyboard Settings!" .font(14, bold) .foreground(blue) .lineLimit(2) .frame(height: 35)
    HStack #hint.help .padding(8) .background(yellow) .scale(1) .padding(top: 5) .onTap
      Text "Need Help?" .font(14, bold) .foreground(blue) .lineLimit(2) .frame(height: 35)
      Symbol "questionmark.circle" .font(14) .foreground(blue)
)");
  EXPECT_EQ(view_->menu(), nullptr);
  EXPECT_TRUE(isOnScreen("key.q"));
  // This copy of the stack lets the test check afterwards that the link taps leave the pushed page
  // as it was.
  const auto stack = view_->pageStack();

  tap("hint.fullAccess");
  loop_.runUntilIdle();
  // The full-access hint opens the system settings URL through the recording application.
  EXPECT_EQ(application_->openedURLs, List{"app-settings:"});
  tap("hint.help");
  // Two taps give two opens, because taps on the help link are not merged.
  tap("hint.help");
  loop_.runUntilIdle();
  EXPECT_EQ(application_->openedURLs,
            (List{"app-settings:", "lumeno://keyboardfaq", "lumeno://keyboardfaq"}));

  ASSERT_EQ(view_->pageStack().size(), 1u);
  EXPECT_EQ(view_->pageStack().front().id, stack.front().id);
  // No link tap writes into the host field.
  EXPECT_EQ(field_.text(), "Hi");
}

TEST_F(SmartKeyboardViewTest, FullAccessGrantedLaterSwapsTheHintRowForTheMenu) {
  device_.setFullAccess(false);
  tap("Improve");
  loop_.runUntilIdle();
  EXPECT_TRUE(isOnScreen("hint.help"));

  device_.setFullAccess(true);
  // renderNow picks up the new full-access state without any tap. The hint row is replaced by the
  // menu for the page that was already pushed.
  host_.renderNow();
  EXPECT_FALSE(isOnScreen("hint.help"));
  EXPECT_NE(view_->menu(), nullptr);
}

TEST_F(SmartKeyboardViewTest, ATappedFeatureJumpsToTwelveTenthsThenAnimatesBack) {
  device_.setFullAccess(false);
  tap("Openers");
  // The scale jumps to 1.2 synchronously inside the tap, before the loop runs.
  EXPECT_EQ(view_->scaleOpeners(), 1.2);
  host_.renderNow();
  // The hint row's boxes follow the Openers scale.
  EXPECT_NE(host_.outline().find(".scale(1.2)"), std::string::npos) << host_.outline();
  // The jump itself is not animated.
  EXPECT_FALSE(host_.frameAnimation().has_value());

  loop_.runUntilIdle();
  EXPECT_EQ(view_->scaleOpeners(), 1.0);
  EXPECT_EQ(host_.outline().find(".scale(1.2)"), std::string::npos);
  // The return to 1.0 happens on the loop with the standard animation; the other two features
  // never moved.
  EXPECT_EQ(host_.frameAnimation(), ui::Animation::standard());
  EXPECT_EQ(view_->scaleReply(), 1.0);
  EXPECT_EQ(view_->scaleImprove(), 1.0);
}

TEST_F(SmartKeyboardViewTest, TheSettingsButtonOpensTheSettingsOncePerTap) {
  tap("home.settings");
  loop_.runUntilIdle();
  EXPECT_EQ(application_->openedURLs, List{"lumeno://settings"});
  // Each tap opens the settings URL once, even when two taps come before the loop runs.
  tap("home.settings");
  tap("home.settings");
  loop_.runUntilIdle();
  EXPECT_EQ(application_->openedURLs,
            (List{"lumeno://settings", "lumeno://settings", "lumeno://settings"}));
  // Opening settings pushes no menu page.
  EXPECT_TRUE(view_->pageStack().empty());
}

TEST_F(SmartKeyboardViewTest, WithoutAnApplicationTheLinksDoNothing) {
  // With no next responder there is no application to open URLs, so the recording application, now
  // detached, must record nothing.
  controller_->setNextResponder(nullptr);
  device_.setFullAccess(false);
  tap("home.settings");
  tap("Openers");
  loop_.runUntilIdle();
  const auto before = host_.outline();
  tap("hint.fullAccess");
  tap("hint.help");
  loop_.runUntilIdle();

  EXPECT_TRUE(application_->openedURLs.empty());
  // The link taps change nothing on screen either, and the pushed page stays.
  EXPECT_EQ(host_.outline(), before);
  EXPECT_EQ(view_->pageStack().size(), 1u);
}

TEST_F(SmartKeyboardViewTest, EveryAppearanceStartsAtHomeWithTheSnapshotKept) {
  // After the keyboard disappears and reappears, the controller must still report this text as
  // read from the field.
  field_.setText("Hello there");
  loop_.runUntilIdle();
  tap("Openers");
  loop_.runUntilIdle();
  const auto* first = view_.get();

  controller_->keyboardDidDisappear();
  appear();
  // Each appearance builds a new view, which starts with no pages even though the old view had the
  // Openers menu open.
  EXPECT_NE(view_.get(), first);
  EXPECT_TRUE(view_->pageStack().empty());
  EXPECT_TRUE(isOnScreen("home.settings"));
  EXPECT_EQ(controller_->inputReadText(), "Hello there");
}

TEST_F(SmartKeyboardViewTest, TheKeyboardTypesIntoTheHostField) {
  // Traced: space turns "Hi" into "Hi ". Shift capitalises only the next letter, so y becomes "Y"
  // and o stays lower case, giving "Hi Yo".
  for (const auto* key : {"key.space", "key.shift", "key.y", "key.o"}) tap(key);
  loop_.runUntilIdle();
  EXPECT_EQ(field_.text(), "Hi Yo");
}

}  // namespace
}  // namespace lumeno::keyboard_home
