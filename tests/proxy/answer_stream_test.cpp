/*
 * Tests that streamWords splits an answer into words that each carry the whitespace before them.
 * It also tests that streamSteps turns a whole chat completion into server-sent event steps, which
 * a ChatStreamReader rebuilds into the same texts, choice by choice.
 */
#include "proxy/answer_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "completion/chat_stream_reader.h"

namespace lumeno::proxy {
namespace {

using nlohmann::json;

TEST(AnswerStreamTest, WordsKeepTheWhiteSpaceBeforeThem) {
  struct Case {
    std::string text;
    std::vector<std::string> words;
  };
  // Joining each row's words gives back its text exactly: trailing whitespace becomes a word of
  // its own, and an empty text gives no words.
  const Case cases[] = {
      {"Roses are red", {"Roses", " are", " red"}},
      {"  two  spaces\nand a line ", {"  two", "  spaces", "\nand", " a", " line", " "}},
      {"one", {"one"}},
      {"", {}},
      {"😄 émoji", {"😄", " émoji"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(streamWords(c.text), c.words) << c.text;
  }
}

TEST(AnswerStreamTest, StepsReadBackAsTheWholeAnswer) {
  const json answer = {{"id", "chatcmpl-1"},
                       {"object", "chat.completion"},
                       {"created", 5},
                       {"model", "lumeno-offline"},
                       {"choices",
                        {{{"index", 0},
                          {"message", {{"role", "assistant"}, {"content", "Hi there you"}}},
                          {"finish_reason", "stop"}},
                         {{"index", 1},
                          {"message", {{"role", "assistant"}, {"content", "Yo"}}},
                          {"finish_reason", "stop"}}}}};

  // The longest choice has three words, so there are five steps: one carrying the roles, three
  // carrying words, and one ending with the done marker.
  const std::vector<std::string> steps = streamSteps(answer);

  // The roles, one step per word of the longest choice, and the end.
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_TRUE(steps.back().ends_with("data: [DONE]\n\n"));
  // The reader is sized for the answer's two choices; texts() collects both, while only choice 0's
  // pieces are gathered by hand below.
  completion::ChatStreamReader reader(2);
  std::vector<std::string> firstChoicePieces;
  for (const std::string& step : steps) {
    auto pieces = reader.read(step);
    ASSERT_TRUE(pieces) << pieces.error();
    for (const auto& piece : *pieces) {
      if (piece.choice == 0) firstChoicePieces.push_back(piece.text);
    }
  }
  EXPECT_TRUE(reader.isDone());
  EXPECT_EQ(reader.texts(), (std::vector<std::string>{"Hi there you", "Yo"}));
  EXPECT_EQ(firstChoicePieces, (std::vector<std::string>{"Hi", " there", " you"}));
  // Each step starts with "data: ", six characters, so the second step's JSON runs from offset 6
  // up to its first newline.
  const json first = json::parse(steps[1].substr(6, steps[1].find('\n') - 6));
  EXPECT_EQ(first["object"], "chat.completion.chunk");
  EXPECT_EQ(first["id"], "chatcmpl-1");
  EXPECT_EQ(first["model"], "lumeno-offline");
}

}  // namespace
}  // namespace lumeno::proxy
