/*
 * Checks decodeChatGPTResponse, which turns a chat-completion body into a response with id, model,
 * usage and choices, or returns an error. Each error has the "decoding" domain, a code from
 * DecodingError, and a non-empty description. One test decodes a full service answer and checks
 * every field. One walks a table of documents through the decoder, comparing success and error
 * code. One checks that the description names the path of the member that failed.
 */
#include "completion/chat_gpt_response.h"

#include <gtest/gtest.h>

#include "completion/chat_completion_answers.h"

namespace lumeno::completion {
namespace {

using testing::answerWithChoices;
using testing::kRealWorldAnswer;

TEST(ChatGPTResponseTest, DecodesRealWorldAnswerKeepingNumericUsage) {
  auto response = decodeChatGPTResponse(kRealWorldAnswer);
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->id, "chatcmpl-AbC123xyz");
  EXPECT_EQ(response->object, "chat.completion");
  EXPECT_EQ(response->created, 1733990400);
  EXPECT_EQ(response->model, "gpt-4o-2024-08-06");
  // Only the numeric top-level members of usage are kept, as floats; the nested detail objects are
  // not in the map.
  EXPECT_EQ(response->usage, (std::map<std::string, float>{
                                 {"completion_tokens", 17.0f},
                                 {"prompt_tokens", 412.0f},
                                 {"total_tokens", 429.0f},
                             }));
  ASSERT_EQ(response->choices.size(), 1u);
  EXPECT_EQ(response->choices[0].message.role, "assistant");
  EXPECT_EQ(response->choices[0].message.content,
            "\"Is your name Wi-Fi? Because I'm feeling a connection.\" 😄");
  EXPECT_EQ(response->choices[0].finishReason, "stop");
  EXPECT_EQ(response->choices[0].index, 0);
}

TEST(ChatGPTResponseTest, StrictAboutEverythingButUsage) {
  const std::string good =
      R"({"index":0,"message":{"role":"assistant","content":"hi"},"finish_reason":"stop"})";
  // The common members; each case adds its own created and choices, or writes out the whole
  // document to leave one out.
  const std::string head = R"({"id":"c","object":"chat.completion","model":"m","usage":{},)";
  struct Case {
    std::string name;
    std::string document;
    std::optional<DecodingError> error;  // nothing: decodes
  };
  const Case cases[] = {
      {"minimal", head + R"("created":1,"choices":[)" + good + "]}", std::nullopt},
      {"no choices", head + R"("created":1,"choices":[]})", std::nullopt},
      {"whole float created", head + R"("created":1.7e9,"choices":[]})", std::nullopt},
      {"usage with a string member",
       R"({"id":"c","object":"o","model":"m","created":1,"usage":{"note":"x","n":2},"choices":[]})",
       std::nullopt},
      {"empty body", "", DecodingError::dataCorrupted},
      {"truncated", head, DecodingError::dataCorrupted},
      {"html error page", "<html>502 Bad Gateway</html>", DecodingError::dataCorrupted},
      {"top-level array", "[]", DecodingError::typeMismatch},
      {"missing id", R"({"object":"o","model":"m","created":1,"usage":{},"choices":[]})",
       DecodingError::keyNotFound},
      {"missing usage", R"({"id":"c","object":"o","model":"m","created":1,"choices":[]})",
       DecodingError::keyNotFound},
      {"usage not an object",
       R"({"id":"c","object":"o","model":"m","created":1,"usage":3,"choices":[]})",
       DecodingError::typeMismatch},
      {"null model", R"({"id":"c","object":"o","model":null,"created":1,"usage":{},"choices":[]})",
       DecodingError::valueNotFound},
      {"created as text", head + R"("created":"1","choices":[]})", DecodingError::typeMismatch},
      {"fractional created", head + R"("created":1.5,"choices":[]})", DecodingError::typeMismatch},
      {"created beyond 64 bits", head + R"("created":9223372036854775808,"choices":[]})",
       DecodingError::typeMismatch},
      {"choices not an array", head + R"("created":1,"choices":{}})", DecodingError::typeMismatch},
      {"missing finish_reason",
       head + R"("created":1,"choices":[{"index":0,"message":{"role":"a","content":"x"}}]})",
       DecodingError::keyNotFound},
      {"null finish_reason",
       head +
           R"("created":1,"choices":[{"index":0,"message":{"role":"a","content":"x"},"finish_reason":null}]})",
       DecodingError::valueNotFound},
      {"null content (a refusal)",
       head +
           R"("created":1,"choices":[{"index":0,"message":{"role":"a","content":null},"finish_reason":"stop"}]})",
       DecodingError::valueNotFound},
      {"second choice broken", head + R"("created":1,"choices":[)" + good + R"(,{"index":1}]})",
       DecodingError::keyNotFound},
  };
  for (const auto& c : cases) {
    auto response = decodeChatGPTResponse(c.document);
    // Decoding succeeds exactly when the case expects no error.
    EXPECT_EQ(response.has_value(), !c.error.has_value()) << c.name;
    if (!response && c.error) {
      EXPECT_EQ(response.error().domain, "decoding") << c.name;
      // The code is the DecodingError value converted to a 64-bit integer.
      EXPECT_EQ(response.error().code, static_cast<std::int64_t>(*c.error))
          << c.name << ": " << response.error().description;
      EXPECT_FALSE(response.error().description.empty());
    }
  }
}

TEST(ChatGPTResponseTest, ErrorNamesTheOffendingMember) {
  auto response = decodeChatGPTResponse(answerWithChoices(
      R"([{"index":0,"message":{"role":"a","content":"x"},"finish_reason":"stop"},)"
      R"({"index":1,"message":{"role":"a","content":7},"finish_reason":"stop"}])"));
  ASSERT_FALSE(response);
  // The description names the member by its path of indexes and dots.
  EXPECT_EQ(response.error().description,
            "The member \"choices[1].message.content\" is not a string.");
}

}  // namespace
}  // namespace lumeno::completion
