// Answers written into the field as they arrive: in order and before the end, with the rules of
// a whole answer (quotes, the space before, Repeat, Undo, suggestions), and Stop.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "keyboard/answer_history.h"
#include "menu/menu_view.h"
#include "menu_harness.h"

namespace lumeno::menu {
namespace {

using namespace std::chrono_literals;
using lumeno::testing::ScriptedReply;
using testing::answer;
using testing::MenuHarness;

// Builds one server-sent event in the chat-completion chunk shape: a single choice at `index`
// whose delta carries `content`, prefixed with "data: " and closed by the blank line that ends an
// event. For example, deltaEvent("Hi", 1) gives one event whose only choice has index 1 and
// content "Hi". Several events can be joined into one piece, so that one delivery feeds more than
// one choice.
std::string deltaEvent(const std::string& content, int index = 0) {
  const nlohmann::json chunk = {
      {"id", "s1"},
      {"object", "chat.completion.chunk"},
      {"choices", {{{"index", index}, {"delta", {{"content", content}}}}}}};
  return "data: " + chunk.dump() + "\n\n";
}

// A stream of `words` (of the first choice), one event each, `pause` apart, then "[DONE]".
ScriptedReply streamOf(const std::vector<std::string>& words,
                       std::chrono::milliseconds pause = 20ms) {
  std::vector<std::string> events;
  for (const auto& word : words) events.push_back(deltaEvent(word));
  // The "[DONE]" marker goes last so the stream ends normally. A test that wants a stream cut off
  // pops this piece off again.
  events.push_back("data: [DONE]\n\n");
  return ScriptedReply::streamed(events, pause);
}

// A harness over the sample root with the host field pre-filled with `hostText`, and with the
// setting that writes answers as they arrive switched on before any test step. EXPECT_TRUE reports
// it if the setting could not be stored.
class Streaming : public MenuHarness {
 public:
  explicit Streaming(std::string hostText = "") : MenuHarness({testing::sampleRoot()}, hostText) {
    EXPECT_TRUE(settings().setShowAnswersAsWritten(true));
  }

  // Walks the poem page's typed-details path: pick the page, choose manual entry, type "Anna"
  // through the controller's document proxy, then send. Sending uses up one reply from the server
  // queue.
  void typeDetails() {
    tap("Poem with her name");
    tap("Enter details manually");
    controller->textDocumentProxy().insertText("Anna");
    tap("send");
  }
  // Runs until the field holds `text`; false if it never does.
  bool fieldBecomes(const std::string& text) {
    return runUntil([&] { return field.text() == text; });
  }
  // Joins the text before and after the insertion point with "|", so "Hey Roses|" means the caret
  // sits at the end of the field.
  std::string fieldWithCaret() const {
    return readHostFieldState(field).before + "|" + readHostFieldState(field).after;
  }
};

// Words come 100ms apart, so each partial field can be checked while the answer is still loading.
// After "Roses" and after " are", the field shows the words with one space after "Hey", stop is
// offered, and the caret follows the last word.
TEST(MenuStreamingTest, WordsReachTheFieldInOrderBeforeTheEnd) {
  Streaming harness("Hey");
  harness.completionServer.enqueue(streamOf({"Roses", " are", " red"}, 100ms));
  harness.typeDetails();

  for (const std::string field : {"Hey Roses", "Hey Roses are"}) {
    ASSERT_TRUE(harness.fieldBecomes(field));
    EXPECT_TRUE(harness.menu->isLoading());
    EXPECT_TRUE(harness.isOnScreen("stop")) << harness.view->outline();
    EXPECT_EQ(harness.fieldWithCaret(), field + "|") << "the caret follows the words";
  }
  // Once settled, only the answer itself, without the host's "Hey ", goes to copy and to the
  // single history entry. The request body asked for a stream.
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.field.text(), "Hey Roses are red");
  EXPECT_FALSE(harness.isOnScreen("stop"));
  EXPECT_TRUE(harness.isOnScreen("Repeat Request"));
  EXPECT_EQ(harness.menu->textToCopy(), "Roses are red");
  auto settings = harness.settings();
  const auto kept = keyboard::AnswerHistory(settings.store()).entries();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].text, "Roses are red");
  const auto body = nlohmann::json::parse(harness.completionServer.requests().at(0).body);
  EXPECT_EQ(body["stream"], true);
}

// Each case splits quotes across events. The field must end as if the whole answer had been
// cleaned at once: outer double quotes drop, an inner apostrophe stays, and a trailing newline
// stays. An answer of nothing but quotes writes nothing, not even the separating space.
TEST(MenuStreamingTest, QuotesSplitAcrossEventsAreCleanedAsInAWholeAnswer) {
  struct Case {
    std::vector<std::string> events;
    std::string field;
  };
  const Case cases[] = {
      {{"\"", "Hi", " you", "\""}, "Hey Hi you"},
      {{"\"Hi", " don", "'", "t", " go\"", "\n"}, "Hey Hi don't go\n"},
      {{"'", "'", "'"}, "Hey"},  // nothing but quotes: nothing written, no space either
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // A new harness for each case, so every case starts from "Hey" with only its own reply queued.
    Streaming harness("Hey");
    harness.completionServer.enqueue(streamOf(c.events));
    harness.typeDetails();
    ASSERT_TRUE(harness.settle());
    EXPECT_EQ(harness.field.text(), c.field);
  }
}

TEST(MenuStreamingTest, AStreamCutMidWayKeepsWhatArrivedAndReportsTheFailure) {
  Streaming harness("Hi");
  // Popping the last piece removes "[DONE]", and isCutAfterPieces ends the connection after
  // "Half", " a" and " po". The reply therefore stops without its marker.
  ScriptedReply cut = streamOf({"Half", " a", " po"});
  cut.pieces.pop_back();  // no [DONE]
  cut.isCutAfterPieces = true;
  harness.completionServer.enqueue(cut);
  harness.typeDetails();
  ASSERT_TRUE(harness.settle());

  // The words that arrived stay in the field, but copy shows the failure text and the caption is
  // on. A single request shows there was no retry once a word had been written.
  EXPECT_EQ(harness.field.text(), "Hi Half a po");
  EXPECT_EQ(harness.menu->textToCopy(), "Server error has occurred.");
  EXPECT_TRUE(harness.menu->showFailureCaption());
  EXPECT_EQ(harness.completionServer.requests().size(), 1u) << "not retried after a word";
  // What was written can be undone.
  harness.tap("undo");
  // Undo removes the partial answer together with its space, leaving "Hi".
  EXPECT_EQ(harness.field.text(), "Hi");
}

// Forty words 100ms apart keep the stream running long after "w0 w1". `i ? " w" : "w"` gives only
// the first word no leading space, so the words are "w0", " w1", " w2", and so on. A second reply
// waits for the Repeat tap.
TEST(MenuStreamingTest, StopKeepsWhatWasWrittenAndLeavesRepeatAndUndoWorking) {
  Streaming harness("Hi");
  std::vector<std::string> words;
  for (int i = 0; i < 40; ++i)
    words.push_back(std::string(i ? " w" : "w").append(std::to_string(i)));
  harness.completionServer.enqueue(streamOf(words, 100ms));
  harness.completionServer.enqueue(streamOf({"Fresh", " one"}));
  harness.typeDetails();
  ASSERT_TRUE(harness.fieldBecomes("Hi w0 w1"));

  harness.tap("stop");

  EXPECT_FALSE(harness.menu->isLoading());
  EXPECT_FALSE(harness.menu->isStreaming());
  EXPECT_EQ(harness.field.text(), "Hi w0 w1");
  EXPECT_EQ(harness.menu->textToCopy(), "w0 w1");
  EXPECT_FALSE(harness.menu->showFailureCaption());
  // Words already on their way are not written.
  harness.loop.advanceBy(1s);
  harness.loop.runUntilIdle();
  EXPECT_EQ(harness.field.text(), "Hi w0 w1");

  // Repeat replaces the whole field, the stopped answer with it.
  harness.tap("Repeat Request");
  ASSERT_TRUE(harness.settle());
  // Repeat replaces the whole field, host text "Hi" included. Undo then restores the field exactly
  // as it was before Repeat, stopped answer and all.
  EXPECT_EQ(harness.field.text(), "Fresh one");
  harness.tap("undo");
  EXPECT_EQ(harness.field.text(), "Hi w0 w1");
}

TEST(MenuStreamingTest, RepeatAndUndoActOnExactlyTheStreamedText) {
  // The host text already ends with a space, so "Hey First try" shows that no second space is
  // added. The second reply's quotes open and close in different events and are still stripped.
  Streaming harness("Hey ");
  harness.completionServer.enqueue(streamOf({"First", " try"}));
  harness.completionServer.enqueue(streamOf({"\"Second", " try\""}));
  harness.typeDetails();
  ASSERT_TRUE(harness.settle());
  ASSERT_EQ(harness.field.text(), "Hey First try");

  harness.tap("Repeat Request");
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.field.text(), "Second try");

  harness.tap("undo");
  // Undo after Repeat restores the first answer with the caret at its end.
  EXPECT_EQ(harness.fieldWithCaret(), "Hey First try|");
}

TEST(MenuStreamingTest, ImproveStreamsWhereTheTextWasAndThenClosesItsPage) {
  Streaming harness("me like dogs");
  harness.completionServer.enqueue(streamOf({"I", " like", " dogs."}, 50ms));
  harness.tap("Fix Grammar");
  ASSERT_TRUE(harness.fieldBecomes("I like"));
  EXPECT_TRUE(harness.isOnScreen("stop")) << "the page stays open while it writes";
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.field.text(), "I like dogs.");
  EXPECT_TRUE(harness.isOnScreen("Fix Grammar")) << "the Improve page has closed";
  harness.tap("undo");
  EXPECT_EQ(harness.field.text(), "me like dogs");
}

// An Improve's choices are the user's message with different endings: while they stream in, each
// chip shows from a little before where they part, so that the three can be told apart in their
// few lines; a screen reader hears each whole.
TEST(MenuStreamingTest, AnImprovesChipsShowWhereItsChoicesPart) {
  Streaming harness("hey you seem fun what do you do for work");
  ASSERT_TRUE(harness.settings().setSuggestionCount(3));
  // All choices share `opening` and differ only in their endings. The first event gives choice 0
  // the opening and choice 1 the opening plus ending 1. The second event adds ending 0 to choice 0
  // and brings choice 2 whole. "[DONE]" comes 300ms later, which leaves time to render while the
  // stream is still open.
  const std::string opening = "Hey you seem fun, what do you do for work.";
  const std::vector<std::string> endings = {" 😄", " (I promise I'm funnier in person.)",
                                            " No pressure, but my mum already likes you."};
  harness.completionServer.enqueue(ScriptedReply::streamed(
      {deltaEvent(opening, 0) + deltaEvent(opening + endings[1], 1),
       deltaEvent(endings[0], 0) + deltaEvent(opening + endings[2], 2), "data: [DONE]\n\n"},
      300ms));
  harness.tap("Fix Grammar");
  // Waits until all three chips are shown, with choice 0 joined from its two deltas.
  ASSERT_TRUE(harness.runUntil([&] {
    const auto shown = harness.menu->suggestions();
    return shown.size() == 3 && shown[0] == opening + endings[0] &&
           shown[2] == opening + endings[2];
  }));
  ASSERT_TRUE(harness.menu->isStreaming());
  harness.view->renderNow();
  const std::string frame = harness.view->json().dump();
  for (std::size_t i = 0; i < endings.size(); ++i) {
    SCOPED_TRACE(i);
    // Each chip's visible text is "…for work." followed by its ending, the stretch just before
    // where the choices part. Its label holds the whole choice.
    EXPECT_NE(frame.find("\"…for work." + endings[i] + "\""), std::string::npos) << frame;
    EXPECT_NE(frame.find("\"label\":\"" + opening + endings[i] + "\""), std::string::npos);
  }
  // Written, the page stays with its chips to pick from; Undo brings the message back.
  ASSERT_TRUE(harness.settle());
  // Unlike the single-choice Improve above, three choices keep the page open, so the list's Fix
  // Grammar button is not on screen. Tapping the third chip writes that choice in place of the
  // first.
  EXPECT_FALSE(harness.isOnScreen("Fix Grammar")) << harness.view->outline();
  harness.tap("suggestion.3");
  EXPECT_EQ(harness.field.text(), opening + endings[2]);
  harness.tap("undo");
  EXPECT_EQ(harness.field.text(), "hey you seem fun what do you do for work");
}

// Repeat and Improve take the field's text away before the answer comes: when no word of it
// arrives (a failure, or Stop), the text goes back.
TEST(MenuStreamingTest, ARepeatOrImproveThatEndsBeforeItsFirstWordPutsTheTextBack) {
  struct Case {
    const char* name;
    bool isImprove;  // otherwise Repeat after a first answer
    bool isStopped;  // otherwise the server fails
  };
  const Case cases[] = {
      {"Improve fails", true, false},
      {"Improve stopped", true, true},
      {"Repeat fails", false, false},
      {"Repeat stopped", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Streaming harness(c.isImprove ? "me like dogs" : "Hey");
    std::size_t requestsBefore = 0;
    // A Repeat needs a first answer, so one request has already been made before the one under
    // test.
    if (!c.isImprove) {
      harness.completionServer.enqueue(streamOf({"First", " try"}));
      harness.typeDetails();
      ASSERT_TRUE(harness.settle());
      requestsBefore = 1;
    }
    const std::string before = harness.field.text();
    if (c.isStopped) {
      // A 2s pause before the first word leaves time to tap stop while nothing has been written.
      harness.completionServer.enqueue(streamOf({"Too", " late"}, 2s));
    } else {
      // Every attempt fails the same way, retries included.
      harness.completionServer.enqueue(
          ScriptedReply::streamed({"data: {\"error\":{\"message\":\"overloaded\"}}\n\n"}), 4);
    }
    harness.tap(c.isImprove ? "Fix Grammar" : "Repeat Request");
    // The field is emptied at the tap, before any reply can arrive.
    EXPECT_EQ(harness.field.text(), "") << "the text is taken away while the answer loads";
    if (c.isStopped) {
      // Waits for the new request to reach the server, so that stop lands on a request in flight.
      ASSERT_TRUE(harness.completionServer.waitForRequests(requestsBefore + 1));
      harness.tap("stop");
    }
    ASSERT_TRUE(harness.settle());
    EXPECT_EQ(harness.field.text(), before);
    // The failure caption shows only when the server failed, not when the user stopped.
    EXPECT_EQ(harness.menu->showFailureCaption(), !c.isStopped);
  }
}

// Three choices arrive interleaved: choice 0 gets "One" then " more", choice 1 gets "Two" then "
// too", and choice 2 gets "Three". Only choice 0 is written into the field. Each chip ends as its
// joined choice, and tapping the third chip replaces the written "One more" with "Three".
TEST(MenuStreamingTest, TheFirstChoiceStreamsAndTheOthersFillTheirChips) {
  Streaming harness;
  ASSERT_TRUE(harness.settings().setSuggestionCount(3));
  harness.completionServer.enqueue(ScriptedReply::streamed(
      {deltaEvent("One", 0) + deltaEvent("Two", 1), deltaEvent(" more", 0) + deltaEvent("Three", 2),
       deltaEvent(" too", 1), "data: [DONE]\n\n"},
      50ms));
  harness.typeDetails();
  ASSERT_TRUE(harness.runUntil([&] { return harness.menu->suggestions().size() == 3; }));
  EXPECT_TRUE(harness.menu->isStreaming());
  ASSERT_TRUE(harness.settle());

  EXPECT_EQ(harness.field.text(), "One more");
  EXPECT_EQ(harness.menu->suggestions(),
            (std::vector<std::string>{"One more", "Two too", "Three"}));
  harness.tap("suggestion.3");
  EXPECT_EQ(harness.field.text(), "Three");
}

// Written mid-text, the streamed answer ends spaced from the word after the caret; the space is
// not part of the answer (copy, Undo).
TEST(MenuStreamingTest, AnAnswerStreamedMidTextIsSpacedFromTheWordAfterIt) {
  Streaming harness("Hey there");
  // The caret goes after "Hey", before " there". Running the loop until idle delivers the move
  // before the request starts.
  harness.field.setInsertionPoint(3);
  harness.loop.runUntilIdle();
  harness.completionServer.enqueue(streamOf({"Roses", " are", " red."}, 50ms));
  harness.typeDetails();
  ASSERT_TRUE(harness.settle());
  // The answer lands between the words, and the field reads "Hey Roses are red. there". Copy and
  // undo see only "Roses are red.", so undo gives back "Hey there" exactly.
  EXPECT_EQ(harness.field.text(), "Hey Roses are red. there");
  EXPECT_EQ(harness.menu->textToCopy(), "Roses are red.");
  harness.tap("undo");
  EXPECT_EQ(harness.field.text(), "Hey there");
}

// answer() is a reply that is not an event stream. With streaming on, it is still written once,
// with its quotes stripped, and undo still removes it.
TEST(MenuStreamingTest, AServerThatDoesNotStreamIsWrittenInOnePiece) {
  Streaming harness("Hey");
  harness.completionServer.enqueue(answer("\"Whole answer\""));
  harness.typeDetails();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.field.text(), "Hey Whole answer");
  harness.tap("undo");
  EXPECT_EQ(harness.field.text(), "Hey");
}

TEST(MenuStreamingTest, TypingInTheFieldWhileItStreamsStopsTheAnswer) {
  Streaming harness("Hi");
  harness.completionServer.enqueue(streamOf({"one", " two", " three", " four"}, 100ms));
  harness.typeDetails();
  ASSERT_TRUE(harness.fieldBecomes("Hi one"));
  // Text changed by the user after "one" arrived. Settling lets the rest of the stream arrive
  // without writing " two" and the later words over the change.
  harness.field.setText("Hi one!");
  harness.loop.runUntilIdle();
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.field.text(), "Hi one!") << "the user's text is not written over";
  EXPECT_EQ(harness.menu->textToCopy(), "one") << "what was written, not what came after";
  auto settings = harness.settings();
  // An answer that was cut off and then edited leaves the history empty.
  EXPECT_TRUE(keyboard::AnswerHistory(settings.store()).entries().empty())
      << "an answer cut off and changed is not kept";
}

TEST(MenuStreamingTest, WithTheSettingOffTheRequestDoesNotAskForAStream) {
  // A plain MenuHarness leaves the streaming setting as it was, and the request body then has no
  // "stream" key at all.
  MenuHarness harness({testing::sampleRoot()}, "Hi");
  harness.completionServer.enqueue(answer("Plain"));
  harness.tap("Poem with her name");
  harness.tap("Enter details manually");
  harness.controller->textDocumentProxy().insertText("Anna");
  harness.tap("send");
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.field.text(), "Hi Plain");
  const auto body = nlohmann::json::parse(harness.completionServer.requests().at(0).body);
  EXPECT_FALSE(body.contains("stream"));
}

}  // namespace
}  // namespace lumeno::menu
