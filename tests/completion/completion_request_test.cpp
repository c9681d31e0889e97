/*
 * Checks the sampling settings for each opener kind and the JSON body sent for a completion. The
 * sampling table gives each kind its temperature and top_p. shortestText writes floats in their
 * shortest decimal form, keeping one decimal on whole numbers. The body has seven members, with
 * integer penalties, and asking for several choices only adds an "n" member.
 */
#include "completion/completion_request.h"

#include <gtest/gtest.h>

#include "completion/sampling.h"

namespace lumeno::completion {
namespace {

using catalogue::ConversationOpenerType;

TEST(SamplingTest, TableByKind) {
  struct Case {
    ConversationOpenerType kind;
    float temperature;
    float topP;
  };
  using enum ConversationOpenerType;
  // askHerSomething and every game-based kind share 0.2 and 0.5. Only the kinds listed here are
  // checked, so a kind left out of this table goes untested rather than failing.
  const Case cases[] = {
      {compliment, 0.5f, 0.8f},      {joke, 0.6f, 1.0f},
      {askHerSomething, 0.2f, 0.5f}, {gameBased, 0.2f, 0.5f},
      {gameBasedNames, 0.2f, 0.5f},  {gameBasedTruthAndLie, 0.2f, 0.5f},
      {gameBasedEmoji, 0.2f, 0.5f},  {gameBasedConfession, 0.2f, 0.5f},
      {gameBasedRiddle, 0.2f, 0.5f}, {randomOpener, 0.9f, 0.9f},
      {makePoem, 0.6f, 1.0f},        {improve, 0.2f, 0.9f},
      {reply, 0.4f, 0.8f},           {bio, 0.6f, 1.0f},
  };
  for (const auto& c : cases) {
    // The kind's name is streamed into the failure message so that a mismatch names the row that
    // broke.
    EXPECT_EQ(samplingFor(c.kind).temperature, c.temperature) << catalogue::name(c.kind);
    EXPECT_EQ(samplingFor(c.kind).topP, c.topP) << catalogue::name(c.kind);
  }
}

TEST(SamplingTest, ShortestTextKeepsOneDecimal) {
  EXPECT_EQ(shortestText(0.6f), "0.6");
  // A whole number keeps one decimal, so 1.0 is written "1.0" and 12.0 is written "12.0", never a
  // bare integer.
  EXPECT_EQ(shortestText(1.0f), "1.0");
  EXPECT_EQ(shortestText(0.2f), "0.2");
  EXPECT_EQ(shortestText(12.0f), "12.0");
  EXPECT_EQ(shortestText(0.1f + 0.2f), "0.3");  // 0.3f exactly in single precision
  // A value with no short exact form keeps all the digits it needs, here eight significant digits.
  EXPECT_EQ(shortestText(1.0f / 3.0f), "0.33333334");
}

TEST(CompletionRequestTest, SevenMembersWithIntegerPenalties) {
  // The prompt mixes a quote, a newline, a tab, a backslash and a non-ASCII emoji, so every kind
  // of escaping goes through the body.
  const std::string prompt = "She said \"hi\"\nand then 🙂\t\\ done";
  const nlohmann::json body = completionRequestBody(prompt, ConversationOpenerType::bio);

  EXPECT_EQ(body.size(), 7u);
  EXPECT_EQ(body["model"], "gpt-4o");
  // The expected array is compared as parsed JSON. Only the single user message and its decoded
  // content must match, not the byte-level escaping.
  EXPECT_EQ(body["messages"], nlohmann::json::parse(R"([{"role":"user","content":)" +
                                                    nlohmann::json(prompt).dump() + "}]"));
  // The integer checks matter because a float 5.0 would compare equal here but would be written as
  // "5.0" in the dumped body.
  EXPECT_TRUE(body["max_tokens"].is_number_integer());
  EXPECT_EQ(body["max_tokens"], 2048);
  EXPECT_TRUE(body["frequency_penalty"].is_number_integer());
  EXPECT_EQ(body["frequency_penalty"], 5);
  EXPECT_TRUE(body["presence_penalty"].is_number_integer());
  EXPECT_EQ(body["presence_penalty"], 0);
  EXPECT_EQ(body["temperature"].get<float>(), 0.6f);
  EXPECT_EQ(body["top_p"].get<float>(), 1.0f);
  // Written in their shortest form, compactly.
  EXPECT_NE(body.dump().find(R"("temperature":0.6,"top_p":1.0})"), std::string::npos)
      << body.dump();
}

TEST(CompletionRequestTest, SeveralChoicesAddNAndNothingElse) {
  const nlohmann::json one = completionRequestBody("Hi", ConversationOpenerType::joke, 1);
  const nlohmann::json three = completionRequestBody("Hi", ConversationOpenerType::joke, 3);
  // n defaults to one, and asking for one choice must give a body identical to the default when
  // dumped.
  EXPECT_EQ(one.dump(), completionRequestBody("Hi", ConversationOpenerType::joke).dump());
  EXPECT_FALSE(one.contains("n"));
  ASSERT_TRUE(three.contains("n"));
  EXPECT_TRUE(three["n"].is_number_integer());
  EXPECT_EQ(three["n"], 3);
  // Removing n from the three-choice body must leave exactly the one-choice body, so n is the only
  // difference.
  nlohmann::json withoutN = three;
  withoutN.erase("n");
  EXPECT_EQ(withoutN, one);
}

}  // namespace
}  // namespace lumeno::completion
