// The user's voice in the menu: the tone control on the answer row, the containing app's default
// tone and About me in the prompt, and the answers kept in the history.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "completion/completion_request.h"
#include "keyboard/answer_history.h"
#include "menu/menu_view.h"
#include "menu_harness.h"
#include "prompt/prompt_builder.h"

namespace lumeno::menu {
namespace {

using testing::answer;
using testing::answers;
using testing::MenuHarness;
using testing::typeDetails;

// A new menu that reads the settings changed since the last one, drawn in its place.
void remakeMenu(MenuHarness& harness) {
  // makeMenu replaces the menu, and the new one reads the settings as they are now. renderNow
  // draws it and runUntilIdle lets queued work finish, so the taps and checks that follow reach
  // the new menu. Tests that change the tone or About me must call this before typing, or the old
  // menu answers with the old settings.
  harness.makeMenu();
  harness.view->renderNow();
  harness.loop.runUntilIdle();
}

std::string promptOf(const MenuHarness& harness, std::size_t request) {
  // The JSON body of the request with this index; at throws when the server got fewer requests.
  // The first message's content is what these tests treat as the prompt.
  const auto body = nlohmann::json::parse(harness.completionServer.requests().at(request).body);
  return body["messages"][0]["content"];
}

// Builds a new AnswerHistory over the store on each call, so the result is whatever is stored at
// that moment, in the order entries() gives. Only the texts are returned, which is what most tests
// compare.
std::vector<std::string> keptTexts(MenuHarness& harness) {
  auto settings = harness.settings();
  std::vector<std::string> texts;
  for (const auto& entry : keyboard::AnswerHistory(settings.store()).entries()) {
    texts.push_back(entry.text);
  }
  return texts;
}

// The body the menu sent before tones and About me existed: the prompt of the same draws.
std::string todaysBody(const std::string& input) {
  // The stack the menu holds on the poem page: the root page, then its first child with the typed
  // input set on it.
  auto stack = std::vector<catalogue::ConditionalPageData>{testing::sampleRoot()};
  stack.push_back(stack.front().children->at(0));
  stack.back().input = input;
  // A fixed seed makes the random choices in the prompt the same on every run, so the body can be
  // compared byte for byte.
  platform::SeededRandom random{7};
  // dump() gives the compact JSON text, the form compared against the raw body the server
  // received.
  return completion::completionRequestBody(prompt::buildPrompt(stack, "English", random),
                                           catalogue::ConversationOpenerType::makePoem)
      .dump();
}

// Clearing a tone and About me must leave no trace: the one request must equal the body built with
// neither.
TEST(MenuVoiceTest, WithoutToneOrAboutMeTheRequestIsByteForByteTodays) {
  // Fresh settings, and settings whose voice was set and then cleared.
  for (const bool wasCleared : {false, true}) {
    SCOPED_TRACE(wasCleared);
    MenuHarness harness({testing::sampleRoot()}, "Hi ");
    // Both values are set and then cleared, so stored and then removed values are tested, not only
    // values never set.
    if (wasCleared) {
      auto settings = harness.settings();
      ASSERT_TRUE(settings.setAboutMe(prompt::AboutMeField::name, "Sam"));
      ASSERT_TRUE(settings.setDefaultTone(prompt::Tone::bold));
      ASSERT_TRUE(settings.clearAboutMe());
      ASSERT_TRUE(settings.setDefaultTone(std::nullopt));
      // Without this the menu would still hold the settings it read at the start, and the test
      // would prove nothing.
      remakeMenu(harness);
    }
    harness.completionServer.enqueue(answer("Roses"));
    typeDetails(harness, "Poem with her name", "Anna");
    ASSERT_TRUE(harness.settle());
    // Exactly one request, so the comparison below is against the only body sent.
    ASSERT_EQ(harness.completionServer.requests().size(), 1u);
    EXPECT_EQ(harness.completionServer.requests()[0].body, todaysBody("Anna"));
  }
}

// The default tone and About me are read when the menu is made, which is why the settings are
// changed before remakeMenu.
TEST(MenuVoiceTest, DefaultToneAndAboutMeAreInThePrompt) {
  MenuHarness harness({testing::sampleRoot()}, "Hi ");
  auto settings = harness.settings();
  ASSERT_TRUE(settings.setDefaultTone(prompt::Tone::flirty));
  ASSERT_TRUE(settings.setAboutMe(prompt::AboutMeField::name, "Sam"));
  ASSERT_TRUE(settings.setAboutMe(prompt::AboutMeField::interests, "climbing, jazz"));
  remakeMenu(harness);
  EXPECT_EQ(harness.menu->tone(), prompt::Tone::flirty);
  harness.completionServer.enqueue(answer("Roses"));
  typeDetails(harness, "Poem with her name", "Anna");
  ASSERT_TRUE(harness.settle());
  // The expected order is About me, then the tone, then the page's own request. The interests
  // "climbing, jazz" appear as "likes climbing and jazz".
  EXPECT_THAT(promptOf(harness, 0),
              ::testing::HasSubstr(
                  " About me: Sam, likes climbing and jazz. Write it in a flirty tone. Write a "
                  "poem with her name: Anna\n"));
}

// Three answers are queued; each request takes the next one. Here they serve the first request,
// the one made by picking a tone, and the Repeat.
TEST(MenuVoiceTest, PickingAToneAsksAgainForThePageAndRepeatKeepsIt) {
  MenuHarness harness({testing::sampleRoot()}, "Hi ");
  harness.completionServer.enqueue(answer("Plain"));
  harness.completionServer.enqueue(answer("Bold one"));
  harness.completionServer.enqueue(answer("Bold again"));
  typeDetails(harness, "Poem with her name", "Anna");
  ASSERT_TRUE(harness.settle());
  ASSERT_EQ(harness.field.text(), "Hi Plain");
  // With no tone picked, the word "tone" must not appear in the prompt at all.
  EXPECT_THAT(promptOf(harness, 0), ::testing::Not(::testing::HasSubstr("tone")));

  harness.tap("tone");
  EXPECT_TRUE(harness.menu->showTonePicker());
  // While the tone picker is open, the Repeat control is hidden.
  EXPECT_FALSE(harness.isOnScreen("repeat"));
  EXPECT_EQ(harness.completionServer.requests().size(), 1u) << "opening the tones asks nothing";
  // Picking a tone sends the page's request again, like Repeat. The answer replaces the whole
  // field, so "Hi Plain" becomes "Bold one".
  harness.tap("tone.bold");
  ASSERT_TRUE(harness.settle());
  EXPECT_FALSE(harness.menu->showTonePicker());
  EXPECT_EQ(harness.menu->tone(), prompt::Tone::bold);
  ASSERT_EQ(harness.completionServer.requests().size(), 2u);
  EXPECT_THAT(promptOf(harness, 1), ::testing::HasSubstr("Write it in a bold tone."));
  EXPECT_EQ(harness.field.text(), "Bold one") << "as Repeat: the answer takes the field";
  EXPECT_TRUE(harness.isOnScreen("Bold")) << "the control names the tone in use";

  harness.tap("Repeat Request");
  ASSERT_TRUE(harness.settle());
  // The picked tone stays in use for the Repeat that follows.
  EXPECT_THAT(promptOf(harness, 2), ::testing::HasSubstr("Write it in a bold tone."));
  // Undo still puts back the field as it was before the last answer.
  harness.tap("undo");
  // Undo takes back only the last write, the Repeat's answer, and leaves the field as the tone's
  // answer wrote it.
  EXPECT_EQ(harness.field.text(), "Bold one");
}

TEST(MenuVoiceTest, BackClosesTheTonesWithoutLeavingThePage) {
  MenuHarness harness({testing::sampleRoot()}, "");
  harness.completionServer.enqueue(answer("Plain"));
  typeDetails(harness, "Poem with her name", "Anna");
  ASSERT_TRUE(harness.settle());
  harness.tap("tone");
  // Back closes only the tone picker: the answer row with Repeat comes back and no new request is
  // sent.
  harness.tap("back");
  EXPECT_FALSE(harness.menu->showTonePicker());
  EXPECT_TRUE(harness.isOnScreen("repeat"));
  EXPECT_EQ(harness.completionServer.requests().size(), 1u);
}

TEST(MenuVoiceTest, TheAnswerLeftInTheFieldIsKeptWithWhereItCameFrom) {
  MenuHarness harness({testing::sampleRoot()}, "Hi ");
  // The default tone is set so the kept entry has a tone to record; it is stored by name.
  ASSERT_TRUE(harness.settings().setDefaultTone(prompt::Tone::casual));
  remakeMenu(harness);
  harness.completionServer.enqueue(answer("Roses"));
  typeDetails(harness, "Poem with her name", "Anna");
  ASSERT_TRUE(harness.settle());
  auto settings = harness.settings();
  const auto entries = keyboard::AnswerHistory(settings.store()).entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].text, "Roses");
  EXPECT_EQ(entries[0].page, "Poem with her name");
  EXPECT_EQ(entries[0].tone, "casual");
  // Only checks that a time above a fixed bound was stored; the exact value is not tested.
  EXPECT_GT(entries[0].time, 1'700'000'000);

  // Written on (an emoji after it), then sent: still the answer kept.
  harness.controller->textDocumentProxy().insertText(" :)");
  harness.loop.runUntilIdle();
  // Emptying the field is how these tests stand for sending the message; the entry kept before it
  // stays.
  harness.field.setText("");
  harness.loop.runUntilIdle();
  EXPECT_EQ(keptTexts(harness), std::vector<std::string>{"Roses"});
}

TEST(MenuVoiceTest, AnswersNotLeftInTheFieldAreNotKept) {
  MenuHarness harness({testing::sampleRoot()}, "Hi you");
  // The caret is placed after "Hi", so the answer goes in mid-text and each chip swaps it there.
  harness.field.setInsertionPoint(2);
  harness.loop.runUntilIdle();
  // The count is set before the request so three choices are asked for.
  ASSERT_TRUE(harness.settings().setSuggestionCount(3));
  harness.completionServer.enqueue(answers({"One", "Two", "Three"}));
  typeDetails(harness, "Poem with her name", "Anna");
  ASSERT_TRUE(harness.settle());
  // Only the answer written into the field is kept, not the other two choices.
  EXPECT_EQ(keptTexts(harness), std::vector<std::string>{"One"});
  harness.tap("suggestion.2");
  // Picking a chip replaces the kept entry with the text now in the field.
  EXPECT_EQ(keptTexts(harness), std::vector<std::string>{"Two"}) << "the one picked";
  harness.tap("undo");
  // Undo removes the answer from the field and its entry from the history.
  EXPECT_TRUE(keptTexts(harness).empty()) << "undone";
}

TEST(MenuVoiceTest, RepeatAndEditingForgetTheAnswerTheyReplace) {
  MenuHarness harness({testing::sampleRoot()}, "");
  harness.completionServer.enqueue(answer("First"));
  harness.completionServer.enqueue(answer("Second"));
  typeDetails(harness, "Poem with her name", "Anna");
  ASSERT_TRUE(harness.settle());
  harness.tap("Repeat Request");
  ASSERT_TRUE(harness.settle());
  // Repeat replaced "First", so only "Second" is kept.
  EXPECT_EQ(keptTexts(harness), std::vector<std::string>{"Second"});
  // The user deletes a letter of it: not the answer left there any more.
  harness.controller->textDocumentProxy().deleteBackward();
  harness.loop.runUntilIdle();
  EXPECT_TRUE(keptTexts(harness).empty());
}

TEST(MenuVoiceTest, AnAnswerBroughtBackIsKeptAgainAndSentWithIt) {
  struct Case {
    const char* name;
    // The failing reply is queued for the Repeat, which then ends with no answer.
    bool repeatFails;  // the Repeat gets no answer: the first one comes back by itself
  };
  for (const Case c : {Case{"undo", false}, Case{"failed repeat", true}}) {
    SCOPED_TRACE(c.name);
    MenuHarness harness({testing::sampleRoot()}, "");
    // The history is cleared first, so the lists compared below hold only what this run keeps.
    ASSERT_TRUE(keyboard::AnswerHistory(harness.settings().store()).clear());
    harness.completionServer.enqueue(answer("First"));
    if (c.repeatFails) {
      harness.completionServer.enqueue(
          lumeno::testing::ScriptedReply::with(500, "oops", "text/plain"), 4);
    } else {
      harness.completionServer.enqueue(answer("Second"));
    }
    typeDetails(harness, "Poem with her name", "Anna");
    ASSERT_TRUE(harness.settle());
    harness.tap("Repeat Request");
    ASSERT_TRUE(harness.settle());
    if (!c.repeatFails) {
      // After a Repeat that worked, its answer is the one kept; Undo then brings back the first
      // answer.
      EXPECT_EQ(keptTexts(harness), std::vector<std::string>{"Second"});
      harness.tap("undo");
    }
    EXPECT_EQ(harness.field.text(), "First");
    // In both cases the first answer is back in the field and kept again.
    EXPECT_EQ(keptTexts(harness), std::vector<std::string>{"First"});
    // Sent as it is: it stays in the history.
    harness.field.setText("");
    harness.loop.runUntilIdle();
    // Sending the field unchanged leaves the brought-back answer in the history.
    EXPECT_EQ(keptTexts(harness), std::vector<std::string>{"First"});
  }
}

TEST(MenuVoiceTest, HistorySwitchedOffKeepsNothing) {
  MenuHarness harness({testing::sampleRoot()}, "");
  auto settings = harness.settings();
  // History is switched off before the request: the answer is still written, but nothing is
  // stored.
  ASSERT_TRUE(keyboard::AnswerHistory(settings.store()).setOn(false));
  harness.completionServer.enqueue(answer("Roses"));
  typeDetails(harness, "Poem with her name", "Anna");
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.field.text(), "Roses");
  EXPECT_TRUE(keptTexts(harness).empty());
}

}  // namespace
}  // namespace lumeno::menu
