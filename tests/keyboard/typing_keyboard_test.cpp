/*
 * Drives TypingKeyboard through a ViewHost the way a user would. press renders the current body,
 * finds the button by its id and taps it, so the tests go through the rendered tree rather than
 * calling key handlers directly. One fixture types into a recording proxy whose text sits
 * mid-word, so shift changes only by taps. The other types into a HostTextField that keeps its
 * text, so sentence-start capitals and a held delete can be checked against the field's contents.
 * The shift double tap, delete repeat and hold confirmation run on a virtual-time loop that each
 * test advances itself.
 */
#include "keyboard/typing_keyboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "fakes/recording_text_document_proxy.h"
#include "host/host_text_field.h"
#include "platform/run_loop.h"
#include "ui/view_host.h"

namespace lumeno::keyboard {
namespace {

using namespace std::chrono_literals;
using List = std::vector<std::string>;

// A proxy whose insertion point is in the middle of a sentence, so shift stays off by itself.
fakes::RecordingTextDocumentProxy midSentenceProxy() {
  fakes::RecordingTextDocumentProxy proxy;
  // The cursor follows a letter, so no sentence starts here and shift is never turned on by
  // itself.
  proxy.before = "so";
  return proxy;
}

// Shows a typing keyboard and presses its keys by id, as taps in the browser would.
class KeyboardTest : public ::testing::Test {
 protected:
  // Pure virtual, so the host's render lambda shows whichever keyboard the derived fixture owns.
  virtual TypingKeyboard& keyboard() = 0;

  void press(const std::string& id) {
    // Renders first so the tree matches the current layer and shift, which the previous tap may
    // have changed.
    host_.renderNow();
    const auto action = host_.tree().findAction(id);
    // A fatal assertion here ends only this helper; the calling test carries on with its later
    // checks.
    ASSERT_TRUE(action.has_value()) << id << " is not on screen";
    ASSERT_TRUE(host_.tap(*action).has_value());
  }
  void pressAll(const List& ids) {
    for (const auto& id : ids) press(id);
  }

  platform::RunLoop loop_{platform::RunLoop::Time::virtualTime};
  // The lambda calls keyboard() only when rendering, after the derived fixture's keyboard member
  // is constructed.
  ui::ViewHost host_{[this](const ui::Environment&) { return keyboard().body(); }};
};

class TypingKeyboardTest : public KeyboardTest {
 protected:
  TypingKeyboard& keyboard() override { return keyboard_; }
  // The outline line of the key with that id and the line of its face.
  std::string keyOutline(const std::string& id) {
    // Gives the button's line plus the face line after it, without the final newline, or empty
    // text when the key is not on screen. The inner find ends the button line, and the outer one
    // ends the face line.
    host_.renderNow();
    const auto outline = host_.outline();
    const auto start = outline.find("Button #" + id + "\n");
    if (start == std::string::npos) return "";
    const auto faceEnd = outline.find('\n', outline.find('\n', start) + 1);
    return outline.substr(start, faceEnd - start);
  }

  // Declared before context_ so the proxy exists when the context binds to it.
  fakes::RecordingTextDocumentProxy hostProxy_ = midSentenceProxy();
  host::KeyboardContext context_{hostProxy_};
  int nextKeyboardTaps_ = 0;
  // Given a nextKeyboard callback, which makes the globe key appear and lets the test count its
  // taps.
  TypingKeyboard keyboard_{context_, {.nextKeyboard = [this] { ++nextKeyboardTaps_; }}};
};

TEST_F(TypingKeyboardTest, KeysTypeThroughTheCurrentProxy) {
  struct Case {
    const char* name;
    List keys;
    List calls;
  };
  // Cases run in sequence on the same keyboard, so each must end on the letters layer for the next
  // to start there. Layer keys type nothing, so "numbers and symbols" gives only five inserts.
  const std::vector<Case> cases = {
      {"letters", {"key.h", "key.i"}, {"insertText:h", "insertText:i"}},
      {"shift is one-shot", {"key.shift", "key.h", "key.i"}, {"insertText:H", "insertText:i"}},
      {"space, return, delete",
       {"key.space", "key.return", "key.delete"},
       {"insertText: ", "insertText:\n", "deleteBackward"}},
      {"numbers and symbols",
       {"key.123", "key.1", "key.?", "key.symbols", "key.€", "key.123", "key.-", "key.abc",
        "key.a"},
       {"insertText:1", "insertText:?", "insertText:€", "insertText:-", "insertText:a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hostProxy_.calls.clear();
    pressAll(c.keys);
    EXPECT_EQ(hostProxy_.calls, c.calls);
    EXPECT_EQ(keyboard_.layer(), KeyLayer::letters);
  }
}

TEST_F(TypingKeyboardTest, DoubleTapOnShiftLocksCapitalsUntilShiftAgain) {
  // Two quick shift taps lock capitals; the third tap unlocks, so "c" is lowercase.
  pressAll({"key.shift", "key.shift", "key.a", "key.b", "key.shift", "key.c"});
  EXPECT_EQ(hostProxy_.calls, (List{"insertText:A", "insertText:B", "insertText:c"}));
}

TEST_F(TypingKeyboardTest, ASecondShiftTapLocksCapitalsOnlyWithinTheDoubleTapTime) {
  struct Case {
    std::chrono::milliseconds gap;
    ShiftState after;
  };
  // A gap of exactly kCapsLockDoubleTap still locks. One millisecond more makes the second tap
  // just turn the one-shot shift off.
  for (const auto& c : {Case{0ms, ShiftState::locked}, Case{kCapsLockDoubleTap, ShiftState::locked},
                        Case{kCapsLockDoubleTap + 1ms, ShiftState::off}}) {
    SCOPED_TRACE(c.gap.count());
    press("key.shift");
    ASSERT_EQ(keyboard_.shift(), ShiftState::once);
    loop_.advanceBy(c.gap);
    press("key.shift");
    EXPECT_EQ(keyboard_.shift(), c.after);
    // Unlocks so every case starts with shift off.
    if (keyboard_.shift() == ShiftState::locked) press("key.shift");
    ASSERT_EQ(keyboard_.shift(), ShiftState::off);
    // Waits long enough that the next case's first tap is not taken as the second tap of this one.
    loop_.advanceBy(1s);
  }
}

TEST_F(TypingKeyboardTest, ALetterBetweenTwoShiftTapsIsNoDoubleTap) {
  // The letter uses up the one-shot shift, so the next shift tap starts a new one-shot instead of
  // locking.
  pressAll({"key.shift", "key.a", "key.shift"});
  EXPECT_EQ(keyboard_.shift(), ShiftState::once);
  EXPECT_EQ(hostProxy_.calls, List{"insertText:A"});
}

TEST_F(TypingKeyboardTest, ALayerSwitchTurnsAOneLetterShiftOffAndKeepsCapsLock) {
  struct Case {
    const char* name;
    List keys;
    ShiftState after;
  };
  // Leaving the letters layer clears a one-shot shift but keeps caps lock.
  const std::vector<Case> cases = {
      {"shift, numbers, letters", {"key.shift", "key.123", "key.abc"}, ShiftState::off},
      {"shift, symbols, letters",
       {"key.shift", "key.123", "key.symbols", "key.abc"},
       ShiftState::off},
      {"caps lock, numbers, letters",
       {"key.shift", "key.shift", "key.123", "key.abc"},
       ShiftState::locked},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pressAll(c.keys);
    EXPECT_EQ(keyboard_.shift(), c.after);
    // Restores shift to off between cases.
    if (keyboard_.shift() != ShiftState::off) press("key.shift");
    loop_.advanceBy(1s);
  }
  hostProxy_.calls.clear();
  // After shift and a round trip through numbers, "a" goes in lowercase.
  pressAll({"key.shift", "key.123", "key.abc", "key.a"});
  EXPECT_EQ(hostProxy_.calls, List{"insertText:a"});
}

TEST_F(TypingKeyboardTest, TheShiftKeyShowsWhetherItIsOffOnOrLocked) {
  const std::string off =
      "Button #key.shift\n      Symbol \"shift\" .font(18) .foreground(primary) .frame(width: 42, "
      "height: 42) .background(#ABB0BC/#464646)";
  const std::string on =
      "Button #key.shift\n      Symbol \"shift.fill\" .font(18) .foreground(black) .frame(width: "
      "42, height: 42) .background(#FFFFFF/#EBEBF0)";
  const std::string locked =
      "Button #key.shift\n      Symbol \"capslock.fill\" .font(18) .foreground(black) "
      ".frame(width: 42, height: 42) .background(#FFFFFF/#EBEBF0)";
  EXPECT_TRUE(keyOutline("key.shift").starts_with(off)) << keyOutline("key.shift");
  press("key.shift");
  EXPECT_TRUE(keyOutline("key.shift").starts_with(on)) << keyOutline("key.shift");
  // While shift is on, the letter faces themselves show capitals.
  EXPECT_NE(host_.outline().find("Text \"Q\""), std::string::npos);
  press("key.shift");
  EXPECT_TRUE(keyOutline("key.shift").starts_with(locked)) << keyOutline("key.shift");
  EXPECT_NE(host_.outline().find("Text \"Q\""), std::string::npos);
  press("key.shift");
  EXPECT_TRUE(keyOutline("key.shift").starts_with(off)) << keyOutline("key.shift");
  EXPECT_NE(host_.outline().find("Text \"q\""), std::string::npos);
}

TEST_F(TypingKeyboardTest, SpaceAfterADigitOrSymbolOrAnApostropheGoBackToTheLetters) {
  struct Case {
    const char* name;
    List keys;
    KeyLayer after;
  };
  // Space returns to letters only after a digit or symbol was typed on that layer. Return never
  // does. An apostrophe returns at once, while other punctuation waits for the space.
  const std::vector<Case> cases = {
      {"after a digit", {"key.123", "key.2", "key.space"}, KeyLayer::letters},
      {"after a symbol", {"key.123", "key.symbols", "key.#", "key.space"}, KeyLayer::letters},
      {"nothing typed yet", {"key.123", "key.space"}, KeyLayer::numbers},
      {"return instead of space", {"key.123", "key.2", "key.return"}, KeyLayer::numbers},
      {"an apostrophe, at once", {"key.123", "key.'"}, KeyLayer::letters},
      {"other punctuation waits for the space", {"key.123", "key.?"}, KeyLayer::numbers},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pressAll(c.keys);
    EXPECT_EQ(keyboard_.layer(), c.after);
    // Puts the keyboard back on letters so the next case starts there.
    if (keyboard_.layer() != KeyLayer::letters) press("key.abc");
  }
}

TEST_F(TypingKeyboardTest, TheGlobeKeySwitchesToTheNextKeyboard) {
  press("key.globe");
  EXPECT_EQ(nextKeyboardTaps_, 1);
  EXPECT_TRUE(hostProxy_.calls.empty());

  // A keyboard that is given no way to switch shows no globe key.
  TypingKeyboard alone(context_);
  // Built with no options, so the globe key is absent while the rest of the row, such as space,
  // remains.
  ui::ViewHost host([&](const ui::Environment&) { return alone.body(); });
  host.renderNow();
  EXPECT_FALSE(host.tree().findAction("key.globe").has_value());
  EXPECT_TRUE(host.tree().findAction("key.space").has_value());
}

TEST_F(TypingKeyboardTest, TypesIntoTheKeyboardsOwnFieldWhileItIsActive) {
  auto menuField = midSentenceProxy();
  // Keys go to the active field while it is set. Once it is cleared, they go to the host proxy
  // again.
  context_.setActiveTextField(&menuField);
  pressAll({"key.o", "key.k"});
  context_.setActiveTextField(nullptr);
  press("key.space");

  EXPECT_EQ(menuField.calls, (List{"insertText:o", "insertText:k"}));
  EXPECT_EQ(hostProxy_.calls, List{"insertText: "});
}

TEST_F(TypingKeyboardTest, ShowsEveryLetterRowAsOnAPhone) {
  host_.renderNow();
  // Every letter of each row must have its own key. A digit key must not be on the letters layer.
  for (const auto& row : {"qwertyuiop", "asdfghjkl", "zxcvbnm"}) {
    for (const char* letter = row; *letter != '\0'; ++letter) {
      EXPECT_TRUE(host_.tree().findAction(std::string("key.") + *letter).has_value()) << *letter;
    }
  }
  for (const auto* id :
       {"key.shift", "key.delete", "key.123", "key.globe", "key.space", "key.return"}) {
    EXPECT_TRUE(host_.tree().findAction(id).has_value()) << id;
  }
  EXPECT_FALSE(host_.tree().findAction("key.1").has_value());
}

TEST_F(TypingKeyboardTest, AWebAddressHasSlashDotAndDotComWhereTheSpaceBarWas) {
  // A URL kind swaps the space bar for "/", "." and ".com" keys on the letters layer only.
  keyboard_.setKind(KeyboardKind::url);
  host_.renderNow();
  EXPECT_FALSE(host_.tree().findAction("key.space").has_value());
  for (const auto* id : {"key.q", "key.123", "key./", "key..", "key..com", "key.return"}) {
    EXPECT_TRUE(host_.tree().findAction(id).has_value()) << id;
  }
  hostProxy_.calls.clear();
  pressAll({"key.a", "key..com", "key./"});
  EXPECT_EQ(hostProxy_.calls, (List{"insertText:a", "insertText:.com", "insertText:/"}));
  // The other layers, and a field that holds text again, are as before.
  press("key.123");
  host_.renderNow();
  EXPECT_TRUE(host_.tree().findAction("key.space").has_value());
  press("key.abc");
  // Switching back to text restores the space bar and removes ".com".
  keyboard_.setKind(KeyboardKind::text);
  host_.renderNow();
  EXPECT_TRUE(host_.tree().findAction("key.space").has_value());
  EXPECT_FALSE(host_.tree().findAction("key..com").has_value());
}

TEST_F(TypingKeyboardTest, KeysAreWhiteRoundedAndShadowedOnAGrayBoard) {
  host_.renderNow();
  const std::string outline = host_.outline();
  // Style suffix of the white character keys; the modifier style below differs only in its gray
  // background.
  const std::string key =
      " .background(#FFFFFF/#6B6B6B) .clip(roundedRectangle(5, circular)) "
      ".shadow(black.opacity(0.3), "
      "radius: 0, y: 1)";
  const std::string modifier =
      " .background(#ABB0BC/#464646) .clip(roundedRectangle(5, circular)) "
      ".shadow(black.opacity(0.3), "
      "radius: 0, y: 1)";
  for (const std::string& line : std::vector<std::string>{
           "VStack(spacing: 11) #typingKeyboard .padding(top: 8, leading: 3, bottom: 4, trailing: "
           "3) "
           ".frame(maxWidth: infinity) .background(#D1D3D9/#2B2B2B)\n",
           "Button #key.q\n      Text \"q\" .font(22, light) .foreground(primary) .frame(width: "
           "33, "
           "height: 42)" +
               key + "\n",
           "Button #key.shift\n      Symbol \"shift\" .font(18) .foreground(primary) .frame(width: "
           "42, height: 42)" +
               modifier + "\n",
           "Button #key.globe\n      Symbol \"globe\" .font(18) .foreground(primary) .frame(width: "
           "45, height: 42)" +
               modifier + "\n",
           "Button #key.space\n      Text \"space\" .font(16) .foreground(primary) "
           ".frame(height: 42, maxWidth: infinity)" +
               key + "\n",
           "Button #key.return\n      Text \"return\" .font(16) .foreground(primary) "
           ".frame(width: 88, height: 42)" +
               modifier + "\n",
       }) {
    // Each expected line, with its trailing newline, must appear verbatim somewhere in the
    // outline.
    EXPECT_NE(outline.find(line), std::string::npos) << line << "\nin\n" << outline;
  }
}

// On a field that keeps its text: capitals where sentences start, and delete held down.
class TypingKeyboardFieldTest : public KeyboardTest {
 protected:
  TypingKeyboard& keyboard() override { return keyboard_; }
  // Lets `duration` pass with `key` held down, confirming it as a sender would.
  void keepHolding(const Key& key, platform::Duration duration) {
    constexpr platform::Duration kConfirmInterval = 250ms;
    for (; duration > kConfirmInterval; duration -= kConfirmInterval) {
      loop_.advanceBy(kConfirmInterval);
      keyboard_.hold(key);
    }
    loop_.advanceBy(duration);
  }
  ShiftState renderedShift() {
    // Shift is read after a render, without running the loop.
    host_.renderNow();
    return keyboard_.shift();
  }

  // Declared before context_ so the field exists when the context binds to it.
  host::HostTextField field_{loop_};
  host::KeyboardContext context_{field_};
  int invalidations_ = 0;
  // Given an invalidate callback so the delete-repeat test can count redraw requests.
  TypingKeyboard keyboard_{context_, {.invalidate = [this] { ++invalidations_; }}};
};

TEST_F(TypingKeyboardFieldTest, ShiftTurnsOnWhereASentenceStarts) {
  struct Case {
    const char* before;
    ShiftState shift;
  };
  // Shift turns on at the field's start, after a newline, or after ".", "!" or "?" followed by at
  // least one space. "Hi." with no space stays off. "3.5 " stays off because the last character
  // before the space is a digit.
  const std::vector<Case> cases = {
      {"", ShiftState::once},     {"Hi", ShiftState::off},     {"Hi. ", ShiftState::once},
      {"Hi! ", ShiftState::once}, {"Hi? ", ShiftState::once},  {"Hi.  ", ShiftState::once},
      {"Hi.", ShiftState::off},   {"Hi, ", ShiftState::off},   {"Hi\n", ShiftState::once},
      {"3.5 ", ShiftState::off},  {"Hi. Ok", ShiftState::off}, {"Wow!! ", ShiftState::once},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    field_.setText(c.before);
    EXPECT_EQ(renderedShift(), c.shift);
  }
}

TEST_F(TypingKeyboardFieldTest, WithoutSentenceCapitalsShiftStaysOffWhereOneStarts) {
  // With sentence capitals off, no start position turns shift on, and typed letters go in
  // lowercase after the field's "x\n".
  keyboard_.setCapitalizesSentences(false);
  for (const char* before : {"", "Hi. ", "x\n"}) {
    field_.setText(before);
    EXPECT_EQ(renderedShift(), ShiftState::off) << before;
  }
  pressAll({"key.h", "key.t"});
  EXPECT_EQ(field_.text(), "x\nht");
}

TEST_F(TypingKeyboardFieldTest, TypedSentencesStartWithCapitals) {
  // "h" is capitalized at the empty field's start. Space after "." both returns to letters and
  // turns shift on, so "o" and later "s" are capitals, giving "Hi. Ok? So".
  pressAll({"key.h", "key.i", "key.123", "key..", "key.space", "key.o", "key.k", "key.123", "key.?",
            "key.space", "key.s", "key.o"});
  EXPECT_EQ(field_.text(), "Hi. Ok? So");
  EXPECT_EQ(keyboard_.layer(), KeyLayer::letters);
}

TEST_F(TypingKeyboardFieldTest, AnAutomaticCapitalCanBeTurnedOffAndComesBackWithTheStart) {
  // Tapping an automatic shift turns it off, so "ok" is lowercase. Deleting back to an empty field
  // counts as a change and brings the capital back.
  press("key.shift");
  EXPECT_EQ(renderedShift(), ShiftState::off);
  pressAll({"key.o", "key.k"});
  EXPECT_EQ(field_.text(), "ok");
  pressAll({"key.delete", "key.delete"});
  EXPECT_EQ(renderedShift(), ShiftState::once);
  // Moving the insertion point to a sentence's start counts as a change too.
  field_.setText("Hi. there");
  EXPECT_EQ(renderedShift(), ShiftState::off);
  field_.setInsertionPoint(4);
  // Position 4 is just after "Hi. ", which is a sentence start.
  EXPECT_EQ(renderedShift(), ShiftState::once);
}

TEST_F(TypingKeyboardFieldTest, TextWithoutAKeyGoesInAsItIs) {
  // Text with characters no key produces goes in unchanged, and the field's new text still decides
  // shift.
  keyboard_.insertText("ñandú 🙂");
  EXPECT_EQ(field_.text(), "ñandú 🙂");
  EXPECT_EQ(renderedShift(), ShiftState::off);
  keyboard_.insertText("! ");
  EXPECT_EQ(renderedShift(), ShiftState::once);
}

TEST_F(TypingKeyboardFieldTest, HoldingDeleteRepeatsThenDeletesWholeWords) {
  field_.setText("alpha beta gamma delta epsilon zeta");
  host_.renderNow();
  const Key& deleteKey = *findKey("key.delete");
  ASSERT_EQ(deleteKey.role, KeyRole::deleteBackward);

  // The hold deletes one character at once, then nothing more until kDeleteRepeatDelay has passed.
  keyboard_.hold(deleteKey);
  EXPECT_EQ(field_.text(), "alpha beta gamma delta epsilon zet");
  keepHolding(deleteKey, kDeleteRepeatDelay - 1ms);
  EXPECT_EQ(field_.text(), "alpha beta gamma delta epsilon zet");
  keepHolding(deleteKey, 1ms);
  EXPECT_EQ(field_.text(), "alpha beta gamma delta epsilon ze");
  // Characters until kCharacterDeletesBeforeWords of them have repeated...
  keepHolding(deleteKey, kDeleteRepeatInterval * (kCharacterDeletesBeforeWords - 1));
  EXPECT_EQ(field_.text(), "alpha beta gamma de");
  // ...then, from the very next repeat, a word at a time, with the spaces before it.
  keepHolding(deleteKey, kDeleteRepeatInterval);
  EXPECT_EQ(field_.text(), "alpha beta gamma ");
  keepHolding(deleteKey, kWordDeleteInterval);
  EXPECT_EQ(field_.text(), "alpha beta ");
  // Repeats request redraws through the invalidate callback.
  EXPECT_GT(invalidations_, 0);

  keyboard_.release();
  EXPECT_FALSE(keyboard_.isRepeating());
  // After release nothing more is deleted, however long the loop runs.
  loop_.advanceBy(10s);
  EXPECT_EQ(field_.text(), "alpha beta ");
}

TEST_F(TypingKeyboardFieldTest, DeleteStopsRepeatingAtTheStartAndATapNeverRepeats) {
  field_.setText("ab cd");
  // A tap deletes one character and never repeats, even after ten seconds.
  press("key.delete");
  loop_.advanceBy(10s);
  EXPECT_EQ(field_.text(), "ab c");

  // A held delete empties the field and then stops repeating by itself.
  keyboard_.hold(*findKey("key.delete"));
  loop_.advanceBy(10s);
  EXPECT_EQ(field_.text(), "");
  EXPECT_FALSE(keyboard_.isRepeating());
}

// A finger on the delete key drawn on screen holds it as the computer's Backspace does.
TEST_F(TypingKeyboardFieldTest, TheDeleteKeyOnScreenRepeatsUnderAFinger) {
  field_.setText("one two three");
  host_.renderNow();
  const auto action = host_.tree().findAction("key.delete");
  ASSERT_TRUE(action.has_value());
  const auto frame = host_.json().dump();
  ASSERT_NE(frame.find("\"holdable\":true"), std::string::npos);
  // Finding the flag first and last at the same place means exactly one key in the frame is
  // holdable.
  EXPECT_EQ(frame.find("\"holdable\":true"), frame.rfind("\"holdable\":true"))
      << "only delete can be held";

  ASSERT_TRUE(host_.setHeld(*action, true).has_value());
  EXPECT_EQ(field_.text(), "one two thre");
  // The first press plus three repeats, at the delay and at each of two intervals after it,
  // removes "hree".
  loop_.advanceBy(kDeleteRepeatDelay + 2 * kDeleteRepeatInterval);
  EXPECT_EQ(field_.text(), "one two t");
  ASSERT_TRUE(host_.setHeld(*action, false).has_value());
  loop_.advanceBy(10s);
  EXPECT_EQ(field_.text(), "one two t");
  EXPECT_FALSE(keyboard_.isHeld());
}

// Whoever holds delete confirms it by holding it again; a hold that is not confirmed ends by
// itself, so a sender that froze or went away cannot delete everything before the cursor.
TEST_F(TypingKeyboardFieldTest, AHeldDeleteNeedsConfirmingOrLetsGo) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "word ";
  field_.setText(text);
  const Key& deleteKey = *findKey("key.delete");

  keyboard_.hold(deleteKey);
  keyboard_.hold(deleteKey);  // a confirmation is no second press
  // The second hold only confirms the first, so just one character is gone.
  EXPECT_EQ(field_.text().size(), text.size() - 1);
  keepHolding(deleteKey, 3 * kHoldConfirmTimeout);
  keyboard_.hold(deleteKey);
  EXPECT_TRUE(keyboard_.isRepeating());
  // Confirmed holds keep repeating, past the character-by-character phase.
  EXPECT_LT(field_.text().size(), text.size() - kCharacterDeletesBeforeWords);

  // The confirmations stop: the key stays down for kHoldConfirmTimeout after the last one.
  loop_.advanceBy(kHoldConfirmTimeout - 1ms);
  EXPECT_TRUE(keyboard_.isHeld());
  const auto atRelease = field_.text();
  loop_.advanceBy(1ms);
  EXPECT_FALSE(keyboard_.isHeld());
  EXPECT_FALSE(keyboard_.isRepeating());
  loop_.advanceBy(10s);
  EXPECT_EQ(field_.text().size(), atRelease.size());
  // The unconfirmed hold ended before the 300-character text was used up.
  EXPECT_FALSE(field_.text().empty());

  // Held again after that, delete is pressed anew.
  keyboard_.hold(deleteKey);
  // After that release, a hold is a new press and deletes one character at once.
  EXPECT_EQ(field_.text().size(), atRelease.size() - 1);
  keyboard_.release();
}

TEST(KeyLayoutTest, LocatesEachCharacterOnItsLayer) {
  struct Case {
    const char* character;
    std::optional<KeyLocation> location;
  };
  const std::vector<Case> cases = {
      {"a", KeyLocation{KeyLayer::letters, "key.a", false}},
      {"Z", KeyLocation{KeyLayer::letters, "key.z", true}},
      {" ", KeyLocation{KeyLayer::letters, "key.space", false}},
      {"\n", KeyLocation{KeyLayer::letters, "key.return", false}},
      {"7", KeyLocation{KeyLayer::numbers, "key.7", false}},
      {"'", KeyLocation{KeyLayer::numbers, "key.'", false}},
      {"€", KeyLocation{KeyLayer::symbols, "key.€", false}},
      {"é", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.character);
    // Gives the layer, key id and whether shift is needed. A capital maps to its lowercase key
    // with needsShift set. The apostrophe lives on the numbers layer. Characters with no key, and
    // empty text, give no location.
    const auto found = locateKey(c.character);
    ASSERT_EQ(found.has_value(), c.location.has_value());
    if (!found) continue;
    EXPECT_EQ(found->layer, c.location->layer);
    EXPECT_EQ(found->id, c.location->id);
    EXPECT_EQ(found->needsShift, c.location->needsShift);
  }
}

}  // namespace
}  // namespace lumeno::keyboard
