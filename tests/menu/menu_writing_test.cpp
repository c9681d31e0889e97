// What the keyboard writes into the host field: no text brought back into an emptied field, no
// answer glued to the word before it, a clear message for text that cannot be sent, Undo, and
// several suggestions to pick from.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "menu/menu_view.h"
#include "menu_harness.h"

namespace lumeno::menu {
namespace {

using lumeno::testing::ScriptedReply;
using testing::answer;
using testing::answers;
using testing::MenuHarness;
using testing::typeDetails;

// The field's text with "|" at the insertion point.
std::string fieldWithCaret(const MenuHarness& harness) {
  // Reads the field state twice and joins the text before and after the caret with "|"; for
  // example "Hi you" with the caret at 2 gives "Hi| you".
  return readHostFieldState(harness.field).before + "|" + readHostFieldState(harness.field).after;
}

void useSuggestions(MenuHarness& harness, int count) {
  // A failed ASSERT here only leaves this helper; the calling test carries on.
  ASSERT_TRUE(harness.settings().setSuggestionCount(count));
}

// In each case the harness starts with typedBefore and then the field is set to c.field. In the
// first case, text typed earlier and then deleted must not be brought back and sent.
TEST(MenuWritingTest, ImproveOnAnEmptyOrBlankFieldSendsNothingAndSaysWhy) {
  struct Case {
    const char* name;
    const char* typedBefore;  // typed, then deleted: the snapshot keeps it
    const char* field;
  };
  const Case cases[] = {
      {"emptied field", "hello there", ""},
      {"empty all along", "", ""},
      {"only spaces", "", "   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuHarness harness({testing::sampleRoot()}, c.typedBefore);
    harness.field.setText(c.field);
    // Lets the menu see the new field text before the tap.
    harness.loop.runUntilIdle();
    harness.tap("Fix Grammar");
    ASSERT_TRUE(harness.settle());

    // The field is left as it is, nothing is sent, no loading is shown, and the message becomes
    // the text to copy.
    EXPECT_EQ(harness.field.text(), c.field) << "the field is left as it is";
    EXPECT_TRUE(harness.completionServer.requests().empty());
    EXPECT_FALSE(harness.menu->isLoading());
    EXPECT_EQ(harness.menu->textToCopy(), "Type a message first, then improve it.");
    EXPECT_NE(harness.view->outline().find(
                  "Text \"Type a message first, then improve it.\" .font(13, semibold)"),
              std::string::npos)
        << harness.view->outline();

    // Nothing to repeat: the row offers neither Repeat nor a tone, and back stays.
    EXPECT_FALSE(harness.isOnScreen("repeat"));
    EXPECT_FALSE(harness.isOnScreen("tone"));
    EXPECT_TRUE(harness.isOnScreen("back"));
    // A Repeat all the same (none on screen to tap) is refused the same way, nothing sent.
    harness.menu->repeatRequest();
    ASSERT_TRUE(harness.settle());
    EXPECT_TRUE(harness.completionServer.requests().empty());
    EXPECT_FALSE(harness.menu->isLoading());
    EXPECT_EQ(harness.menu->textToCopy(), "Type a message first, then improve it.");
    EXPECT_EQ(harness.field.text(), c.field);
  }
}

TEST(MenuWritingTest, ImproveTakesTheFieldAsItIsNow) {
  MenuHarness harness({testing::sampleRoot()}, "old text");
  harness.field.setText("");
  // The field is emptied and then retyped, so a request built from the first text would send "old
  // text".
  harness.field.setText("new one");
  harness.loop.runUntilIdle();
  harness.completionServer.enqueue(answer("New one."));
  harness.tap("Fix Grammar");
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.field.text(), "New one.");
  ASSERT_EQ(harness.completionServer.requests().size(), 1u);
  // The prompt holds the field as it is now, and the answer replaces the whole text.
  EXPECT_THAT(harness.completionServer.requests()[0].body,
              ::testing::HasSubstr("Fix the grammar: new one"));
}

// An answer is spaced from the words on both sides of the caret, as a phone's keyboard spaces an
// inserted word: no double space, and none before punctuation that hangs on the word before it.
TEST(MenuWritingTest, AnInsertedAnswerIsSpacedFromTheWordsAroundIt) {
  struct Case {
    const char* field;
    std::size_t caret;
    const char* expected;
  };
  // Traced cases: at the end of "where we belong" a space is put before the answer. After "Hey "
  // the space already there is used. After a line break nothing is added. In "ab cd" a caret
  // before or after the space gives the same result. After "coffee." both sides get a space.
  // Before ", right?" no space goes before the comma. Before a line break only the left side gets
  // a space.
  const Case cases[] = {
      {"where we belong", 15, "where we belong I'm in"},
      {"Hey ", 4, "Hey I'm in"},
      {"", 0, "I'm in"},
      {"two\n", 4, "two\nI'm in"},
      {"ab cd", 2, "ab I'm in cd"},
      {"ab cd", 3, "ab I'm in cd"},
      {"coffee.questions", 7, "coffee. I'm in questions"},
      {"questions", 0, "I'm in questions"},
      {"Hi, right?", 2, "Hi I'm in, right?"},
      {"Hi\nnext", 2, "Hi I'm in\nnext"},
      {"Hi (or not)", 3, "Hi I'm in (or not)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    MenuHarness harness({testing::sampleRoot()}, c.field);
    // Set after the harness starts with the text, then the loop runs so the menu reads the new
    // caret.
    harness.field.setInsertionPoint(c.caret);
    harness.loop.runUntilIdle();
    harness.completionServer.enqueue(answer("I'm in"));
    typeDetails(harness, "Poem with her name", "Anna");
    ASSERT_TRUE(harness.settle());
    EXPECT_EQ(harness.field.text(), c.expected);
  }
}

TEST(MenuWritingTest, RepeatPutsItsAnswerExactlyWhereTheOldOneWas) {
  MenuHarness harness({testing::sampleRoot()}, "Hi");
  harness.completionServer.enqueue(answer("First"));
  harness.completionServer.enqueue(answer("Second"));
  typeDetails(harness, "Poem with her name", "Anna");
  ASSERT_TRUE(harness.settle());
  // The first answer is spaced after "Hi".
  ASSERT_EQ(harness.field.text(), "Hi First");
  harness.tap("Repeat Request");
  ASSERT_TRUE(harness.settle());
  // Repeat replaces the whole field with its answer, so "Hi" goes too.
  EXPECT_EQ(harness.field.text(), "Second") << "Repeat replaces the whole text, no space added";
}

TEST(MenuWritingTest, TextThatIsNotUtf8IsNotSentAndTheCaptionSaysSo) {
  MenuHarness harness({testing::sampleRoot()}, "Hi ");
  // The input holds a byte that cannot occur in UTF-8, so the request is refused before anything
  // is sent and the field is left as it is.
  typeDetails(harness, "Poem with her name", "An\xFFna");
  ASSERT_TRUE(harness.settle());
  EXPECT_TRUE(harness.completionServer.requests().empty());
  EXPECT_EQ(harness.field.text(), "Hi ");
  EXPECT_TRUE(harness.menu->showFailureCaption());
  EXPECT_EQ(harness.menu->textToCopy(), "The text could not be sent: it is not valid UTF-8.");
  EXPECT_NE(harness.view->outline().find("The text could not be sent: it is not valid UTF-8."),
            std::string::npos);
}

TEST(MenuWritingTest, UndoPutsTheFieldBackAsItWasBeforeEachKindOfWrite) {
  struct Case {
    const char* name;
    const char* page;  // Improve page, or "" for typed details (then Repeat when `repeat`)
    bool repeat;
  };
  const Case cases[] = {
      {"inserted answer", "", false},
      {"Repeat", "", true},
      {"Improve", "Fix Grammar", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The field holds a multi-character emoji, so Undo must bring back the text around it whole,
    // caret included.
    MenuHarness harness({testing::sampleRoot()}, "Hey 👩‍👩‍👧 you");
    harness.field.setInsertionPoint(5);
    harness.loop.runUntilIdle();
    harness.completionServer.enqueue(answer("Written"));
    harness.completionServer.enqueue(answer("Rewritten"));
    // The snapshot before the write, caret included, that Undo must bring back.
    std::string before = fieldWithCaret(harness);
    if (std::string(c.page).empty()) {
      typeDetails(harness, "Poem with her name", "Anna");
      ASSERT_TRUE(harness.settle());
      if (c.repeat) {
        // The user moves the caret; Undo of the Repeat brings back this field.
        harness.field.setInsertionPoint(2);
        harness.loop.runUntilIdle();
        before = fieldWithCaret(harness);
        harness.tap("Repeat Request");
        ASSERT_TRUE(harness.settle());
      }
    } else {
      harness.tap(c.page);
      ASSERT_TRUE(harness.settle());
      // After Improve the page list shows again, and the Undo is checked there.
      EXPECT_TRUE(harness.isOnScreen("Fix Grammar")) << "the Improve page has closed";
    }
    // The write must change the field, or a matching field after Undo would prove nothing.
    ASSERT_NE(fieldWithCaret(harness), before);
    ASSERT_TRUE(harness.isOnScreen("undo"));
    harness.tap("undo");
    EXPECT_EQ(fieldWithCaret(harness), before);
    // After one Undo no further Undo is offered.
    EXPECT_FALSE(harness.isOnScreen("undo")) << "one Undo per write";
  }
}

TEST(MenuWritingTest, UndoGoesAwayWhenTheUserTypes) {
  MenuHarness harness({testing::sampleRoot()}, "Hi");
  harness.completionServer.enqueue(answer("Roses"));
  typeDetails(harness, "Poem with her name", "Anna");
  ASSERT_TRUE(harness.settle());
  ASSERT_TRUE(harness.isOnScreen("undo"));
  // Any typing after the answer gives up the Undo.
  harness.field.insertText("!");
  harness.loop.runUntilIdle();
  harness.view->renderNow();
  EXPECT_FALSE(harness.isOnScreen("undo"));
  // Typing it away again does not bring back an Undo that was given up.
  harness.field.deleteBackward();
  harness.loop.runUntilIdle();
  harness.view->renderNow();
  // Deleting the typed "!" makes the text the same as after the answer, yet Undo does not come
  // back.
  EXPECT_EQ(harness.field.text(), "Hi Roses");
  EXPECT_FALSE(harness.isOnScreen("undo"));
  // Calling undo directly once it is given up changes nothing.
  harness.menu->undo();
  EXPECT_EQ(harness.field.text(), "Hi Roses");
}

// The user types while a later request loads; it fails and writes nothing. Undo would take the
// typed text with the old answer: it is given up, and deleting the typing does not bring it back.
TEST(MenuWritingTest, TextTypedWhileALaterRequestFailsEndsUndo) {
  for (const bool isStreamed : {false, true}) {
    SCOPED_TRACE(isStreamed ? "answers as they are written" : "whole answers");
    MenuHarness harness({testing::sampleRoot()}, "Hi");
    // The same steps run for both ways of showing answers.
    ASSERT_TRUE(harness.settings().setShowAnswersAsWritten(isStreamed));
    harness.completionServer.enqueue(answer("Roses"));
    typeDetails(harness, "Poem with her name", "Anna");
    ASSERT_TRUE(harness.settle());
    ASSERT_EQ(harness.field.text(), "Hi Roses");
    ASSERT_TRUE(harness.isOnScreen("undo"));

    ScriptedReply failing = ScriptedReply::with(500, "oops", "text/plain");
    // A held reply waits until release(), so the test can type while the second request is
    // loading.
    failing.isHeld = true;
    // The second request is made from the poem page again, after back, with other details.
    harness.completionServer.enqueue(failing, 4);
    harness.tap("back");
    typeDetails(harness, "Poem with her name", "Bob");
    // Waits until the second request has reached the server, so the menu is loading.
    ASSERT_TRUE(harness.completionServer.waitForRequests(2));
    ASSERT_TRUE(harness.menu->isLoading());
    harness.view->renderNow();
    // While a later request loads, Undo is hidden, since undoing would not cover the answer being
    // loaded.
    EXPECT_FALSE(harness.isOnScreen("undo")) << "the answer being loaded would not go with it";
    harness.field.insertText("!");
    harness.loop.runUntilIdle();
    // The failing reply goes out only after the typing, so the failure comes after text was typed.
    harness.completionServer.release();
    ASSERT_TRUE(harness.settle());
    harness.view->renderNow();
    ASSERT_TRUE(harness.menu->showFailureCaption());
    EXPECT_FALSE(harness.isOnScreen("undo"));
    harness.menu->undo();
    // Undo after the failure changes nothing: the typed "!" stays.
    EXPECT_EQ(harness.field.text(), "Hi Roses!");

    harness.field.deleteBackward();
    harness.loop.runUntilIdle();
    harness.view->renderNow();
    EXPECT_FALSE(harness.isOnScreen("undo"));
    harness.menu->undo();
    // Deleting the typing brings back neither Undo nor the text before the answer.
    EXPECT_EQ(harness.field.text(), "Hi Roses");
  }
}

TEST(MenuWritingTest, UndoAfterImproveStaysBesideThePageListForAMoment) {
  MenuHarness harness({testing::sampleRoot()}, "i has a cat");
  harness.completionServer.enqueue(answer("I have a cat."));
  harness.tap("Fix Grammar");
  ASSERT_TRUE(harness.settle());
  EXPECT_TRUE(harness.isOnScreen("undo"));
  // Moves the loop's clock on by the time Undo stays after Improve; after that Undo is gone, and
  // the improved text stays.
  harness.loop.advanceBy(kUndoAfterImproveTime);
  harness.loop.runUntilIdle();
  harness.view->renderNow();
  EXPECT_FALSE(harness.isOnScreen("undo"));
  EXPECT_EQ(harness.field.text(), "I have a cat.");
}

TEST(MenuWritingTest, WithOneSuggestionTheRequestHasNoNAndNoChips) {
  MenuHarness harness({testing::sampleRoot()}, "Hi ");
  // Two choices come back, but with one suggestion only the first is used.
  harness.completionServer.enqueue(answers({"one", "two"}));
  typeDetails(harness, "Poem with her name", "Anna");
  ASSERT_TRUE(harness.settle());
  const auto body = nlohmann::json::parse(harness.completionServer.requests().at(0).body);
  EXPECT_FALSE(body.contains("n"));
  // Exactly seven top-level keys: a key added to the body breaks this test.
  EXPECT_EQ(body.size(), 7u);
  EXPECT_TRUE(harness.menu->suggestions().empty());
  EXPECT_FALSE(harness.isOnScreen("suggestion.1"));
  EXPECT_EQ(harness.field.text(), "Hi one");
}

TEST(MenuWritingTest, ThreeSuggestionsAreChipsThatSwapTheTextInPlace) {
  MenuHarness harness({testing::sampleRoot()}, "Hi you");
  harness.field.setInsertionPoint(2);
  harness.loop.runUntilIdle();
  useSuggestions(harness, 3);
  // The first choice is wrapped in straight quotes; they are stripped before it is written and
  // shown.
  harness.completionServer.enqueue(
      answers({"\"A rose for Anna\"", "Anna, the moon is jealous of you", "Hello Anna"}));
  typeDetails(harness, "Poem with her name", "Anna");
  ASSERT_TRUE(harness.settle());
  const auto body = nlohmann::json::parse(harness.completionServer.requests().at(0).body);
  EXPECT_EQ(body["n"], 3);
  // The answer goes in at the caret after "Hi", spaced on both sides.
  EXPECT_EQ(harness.field.text(), "Hi A rose for Anna you");
  EXPECT_EQ(harness.menu->suggestions(),
            (std::vector<std::string>{"A rose for Anna", "Anna, the moon is jealous of you",
                                      "Hello Anna"}));
  const std::string outline = harness.view->outline();
  // Each chip holds its whole text; the phone cuts it to the chip's width when drawing.
  EXPECT_NE(outline.find("\"Anna, the moon is jealous of you\""), std::string::npos) << outline;
  EXPECT_NE(outline.find("\"Hello Anna\""), std::string::npos) << outline;

  harness.tap("suggestion.2");
  // The chip's text replaces the first answer where it stands, with the caret after it.
  EXPECT_EQ(fieldWithCaret(harness), "Hi Anna, the moon is jealous of you| you");
  EXPECT_EQ(harness.menu->textToCopy(), "Anna, the moon is jealous of you");
  // The user moves the caret; a chip still swaps the same text.
  harness.field.setInsertionPoint(0);
  harness.loop.runUntilIdle();
  harness.tap("suggestion.3");
  // The chip still replaces the answer's text, not text at the moved caret.
  EXPECT_EQ(harness.field.text(), "Hi Hello Anna you");
  EXPECT_EQ(harness.completionServer.requests().size(), 1u) << "no new request";
  // Undo goes back to before the answer, not to the previous chip.
  harness.tap("undo");
  // Undo goes back to the field before the first answer, caret at 2.
  EXPECT_EQ(fieldWithCaret(harness), "Hi| you");
}

TEST(MenuWritingTest, ABackEndThatIgnoresNShowsOneChip) {
  MenuHarness harness({testing::sampleRoot()}, "");
  useSuggestions(harness, 3);
  // One choice comes back though three were asked for: one chip is shown.
  harness.completionServer.enqueue(answer("Only one"));
  typeDetails(harness, "Poem with her name", "Anna");
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.field.text(), "Only one");
  EXPECT_TRUE(harness.isOnScreen("suggestion.1"));
  EXPECT_FALSE(harness.isOnScreen("suggestion.2"));
}

TEST(MenuWritingTest, EmptyLaterChoicesAreNoChips) {
  MenuHarness harness({testing::sampleRoot()}, "");
  useSuggestions(harness, 3);
  // The second choice is empty and the third is only quotes, so it strips to empty; neither
  // becomes a chip.
  harness.completionServer.enqueue(answers({"Hello Anna", "", "\"\""}));
  typeDetails(harness, "Poem with her name", "Anna");
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.field.text(), "Hello Anna");
  EXPECT_EQ(harness.menu->suggestions(), std::vector<std::string>{"Hello Anna"});
  EXPECT_FALSE(harness.isOnScreen("suggestion.2"));
}

}  // namespace
}  // namespace lumeno::menu
