/*
 * Tests the offline responder. quotedExamples lifts the quoted example block from a prompt, and
 * offlineReplyText chooses a text by the kind of prompt: a drawn example, corrected grammar, or
 * the last dialog line's words. offlineAnswer wraps the texts as a chat completion that
 * decodeChatGPTResponse accepts. RecentOfflineAnswers makes a repeated request get another text
 * first. ScriptedRandom fixes the draws wherever an exact pick is expected; SeededRandom is used
 * where only properties of the answers are checked. The last tests cover refusal of a bad 'n' and
 * of requests without user text.
 */
#include "proxy/offline_responder.h"

#include <gtest/gtest.h>

#include "completion/chat_gpt_response.h"
#include "fakes/scripted_random.h"
#include "platform/random.h"

namespace lumeno::proxy {
namespace {

// The line placed before a quoted example block in the prompts below.
const std::string kHeader =
    "Below are some good examples of humor in online dating conversation, just take these "
    "examples into account when coming up with result:\n";

TEST(OfflineResponderTest, FindsTheQuotedExamples) {
  // An example may span lines and hold inner quotes; the block ends at the blank line.
  const std::string prompt =
      kHeader +
      "\"Are you a parking ticket?\",\n\"Roses are red,\nso are you\",\n"
      "\"65% sure you're \"the one\"\"\n\nCraft a short joke. Her name: Ann\n";
  EXPECT_EQ(quotedExamples(prompt),
            (std::vector<std::string>{"Are you a parking ticket?", "Roses are red,\nso are you",
                                      "65% sure you're \"the one\""}));
}

TEST(OfflineResponderTest, AnswerText) {
  struct Case {
    std::string name;
    std::string prompt;
    // With three examples, a draw of 1 gives the second one, "two".
    std::uint64_t draw;  // used only when the prompt quotes examples
    std::string expected;
  };
  const Case cases[] = {
      {"a drawn example", kHeader + "\"one\",\n\"two\",\n\"three\"\n\nCraft it: Ann\n", 1, "two"},
      {"improve corrects the user's text",
       "Improve the given conversation opener. The final output should be a standalone text."
       "Check grammar and return original message with corrected mistakes: i has a dog\n",
       0, "I have a dog."},
      {"reply gives the last line's words",
       "This is a dialog...Make it funny: guy: hi\ngirl: hey you\n\n", 0, "hey you"},
      {"only the first label goes from the last line",
       "This is a dialog...Make it funny: guy: hi\ngirl: note: call me at 9: 30\n\n", 0,
       "note: call me at 9: 30"},
      {"an unterminated quote is no example block", "Write something\n\"unfinished", 0,
       "\"unfinished"},
      {"empty prompt", "", 0, ""},
  };
  for (const auto& c : cases) {
    fakes::ScriptedRandom random{c.draw};
    EXPECT_EQ(offlineReplyText(c.prompt, random), c.expected) << c.name;
  }
}

TEST(OfflineResponderTest, AnswerIsALabelledCompletion) {
  fakes::ScriptedRandom random{0};
  // The system message is ignored: the text comes from the user's "fix: hello", without its label.
  const nlohmann::json request = {{"model", "gpt-4o"},
                                  {"messages",
                                   {{{"role", "system"}, {"content", "be nice"}},
                                    {{"role", "user"}, {"content", "fix: hello"}}}}};

  auto answer = offlineAnswer(request, random);

  ASSERT_TRUE(answer) << answer.error();
  auto decoded = completion::decodeChatGPTResponse(answer->dump());
  ASSERT_TRUE(decoded) << decoded.error();
  // The model is always labelled "lumeno-offline", whatever model was requested.
  EXPECT_EQ(decoded->model, "lumeno-offline");
  ASSERT_EQ(decoded->choices.size(), 1u);
  EXPECT_EQ(decoded->choices[0].message.content, "hello");
  EXPECT_EQ(decoded->usage.at("total_tokens"), 3.0f);
}

TEST(OfflineResponderTest, SeveralChoicesAreDifferentExamples) {
  struct Case {
    std::string name;
    std::string prompt;
    int n;
    std::vector<std::string> expected;
  };
  // "two" appears twice, so the block holds only three distinct texts.
  const std::string block = kHeader + "\"one\",\n\"two\",\n\"two\",\n\"three\"\n\nCraft it: Ann\n";
  const Case cases[] = {
      {"three of four, the repeated one once", block, 3, {"two", "one", "three"}},
      {"more than the prompt has", block, 5, {"two", "one", "three"}},
      {"one", block, 1, {"two"}},
      {"the most that may be asked for", block, kMaxOfflineChoices, {"two", "one", "three"}},
      {"no examples: the one text", "Check grammar: i has a dog\n", 3, {"i has a dog"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::ScriptedRandom random{1, 0, 0, 0};
    const nlohmann::json request = {{"n", c.n},
                                    {"messages", {{{"role", "user"}, {"content", c.prompt}}}}};
    auto answer = offlineAnswer(request, random);
    ASSERT_TRUE(answer) << answer.error();
    auto decoded = completion::decodeChatGPTResponse(answer->dump());
    ASSERT_TRUE(decoded) << decoded.error();
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < decoded->choices.size(); ++i) {
      // Each choice's index must equal its position in the array.
      EXPECT_EQ(decoded->choices[i].index, static_cast<std::int64_t>(i));
      texts.push_back(decoded->choices[i].message.content);
    }
    EXPECT_EQ(texts, c.expected);
  }
}

// Asked the same again (a Repeat), the responder gives another text first where it has another;
// with one text only, that one again. Another request in between changes nothing.
TEST(OfflineResponderTest, ARepeatGetsAnotherTextFirst) {
  struct Case {
    std::string name;
    std::string prompt;
    int n;
    bool hasOthers;
  };
  const std::string block = kHeader + "\"one\",\n\"two\",\n\"three\"\n\nCraft it: Ann\n";
  const Case cases[] = {
      {"one text a request", block, 1, true},
      {"all three a request", block, 3, true},
      {"two texts of three", block, 2, true},
      {"one text to give", "Check grammar: i has a dog\n", 1, false},
  };
  const auto request = [](const std::string& prompt, int n) {
    return nlohmann::json{{"n", n}, {"messages", {{{"role", "user"}, {"content", prompt}}}}};
  };
  // A failed answer gives "", which the empty-check below catches.
  const auto firstOf = [](const platform::Result<nlohmann::json>& answer) {
    return answer ? (*answer)["choices"][0]["message"]["content"].get<std::string>() : "";
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::SeededRandom random{9};
    // A fresh store and seed for each case, so the cases cannot affect one another.
    RecentOfflineAnswers recent;
    std::string previous = firstOf(offlineAnswer(request(c.prompt, c.n), random, &recent));
    ASSERT_FALSE(previous.empty());
    std::vector<std::string> lastTwo{previous};
    for (int repeat = 0; repeat < 12; ++repeat) {
      // An unrelated request through the same store must not change what a repeat gives next.
      if (repeat == 5) {
        (void)offlineAnswer(request(kHeader + "\"four\"\n\nCraft it: Bo\n", 1), random, &recent);
      }
      auto answer = offlineAnswer(request(c.prompt, c.n), random, &recent);
      ASSERT_TRUE(answer) << answer.error();
      // With other texts available, n choices come back; with a single text, only one.
      EXPECT_EQ((*answer)["choices"].size(), c.hasOthers ? static_cast<std::size_t>(c.n) : 1u);
      const std::string first = firstOf(answer);
      // The first text changes on each repeat exactly when other texts exist.
      EXPECT_EQ(first != previous, c.hasOthers) << "repeat " << repeat << ": " << first;
      // One text a request goes through all three before one comes back.
      if (c.n == 1 && c.hasOthers) {
        // With one text per request, the first text differs from both of the last two, so all
        // three are given before any returns.
        EXPECT_EQ(std::ranges::find(lastTwo, first), lastTwo.end()) << "repeat " << repeat;
      }
      lastTwo = {previous, first};
      previous = first;
    }
  }
}

// What was given is kept longest ago first, an answer's first choice as the latest; a bounded
// number of texts for a bounded number of requests, the oldest forgotten first.
TEST(OfflineResponderTest, RecentAnswersKeepWhatWasGivenLongestAgoFirst) {
  RecentOfflineAnswers recent;
  recent.remember("poem", {"a", "b", "c"});
  EXPECT_EQ(recent.given("poem"), (std::vector<std::string>{"c", "b", "a"}));
  // Remembering "b" again moves it to the newest end.
  recent.remember("poem", {"b"});
  EXPECT_EQ(recent.given("poem"), (std::vector<std::string>{"c", "a", "b"}));
  // Two texts beyond the limit push out "text 0" and "text 1", leaving "text 2" as the oldest.
  for (std::size_t i = 0; i < RecentOfflineAnswers::kRememberedTexts + 2; ++i) {
    recent.remember("long", {"text " + std::to_string(i)});
  }
  ASSERT_EQ(recent.given("long").size(), RecentOfflineAnswers::kRememberedTexts);
  EXPECT_EQ(recent.given("long").front(), "text 2");
  // Together with "poem" and "long", these requests go one past the request limit, so "poem", the
  // oldest, is dropped and "long" is kept.
  for (std::size_t i = 0; i + 1 < RecentOfflineAnswers::kRememberedRequests; ++i) {
    recent.remember("request " + std::to_string(i), {"text"});
  }
  EXPECT_TRUE(recent.given("poem").empty()) << "the oldest request is forgotten";
  EXPECT_EQ(recent.given("long").size(), RecentOfflineAnswers::kRememberedTexts);
}

TEST(OfflineResponderTest, AnNThatIsNotAWholeNumberInRangeIsRefused) {
  fakes::ScriptedRandom random{};
  // Zero, a negative, a value above 10, a fraction, a string and null all get the same refusal.
  for (const char* n : {"0", "-1", "11", "2.5", "\"3\"", "null"}) {
    const auto request = nlohmann::json::parse(
        std::string(R"({"messages":[{"role":"user","content":"hi"}],"n":)") + n + "}");
    auto answer = offlineAnswer(request, random);
    ASSERT_FALSE(answer) << n;
    EXPECT_EQ(answer.error().description, "'n' must be a whole number from 1 to 10.");
  }
}

TEST(OfflineResponderTest, RequestWithoutUserTextIsRefused) {
  fakes::ScriptedRandom random{};
  // Requests with no messages, an empty list, a non-array, or user content that is not a string
  // are all refused.
  for (const char* request : {R"({})", R"({"messages":[]})", R"({"messages":"hi"})",
                              R"({"messages":[{"role":"user","content":[{"type":"image"}]}]})"}) {
    EXPECT_FALSE(offlineAnswer(nlohmann::json::parse(request), random)) << request;
  }
}

}  // namespace
}  // namespace lumeno::proxy
