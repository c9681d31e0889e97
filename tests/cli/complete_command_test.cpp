/*
 * Runs the complete sub-command in this process, against either the embedded offline proxy or a
 * ScriptedHttpServer named by LUMENO_PROXY_URL. It checks the printed answer, the request that
 * reached the proxy, and how failures surface. Usage mistakes throw UsageError and a failed
 * completion throws CommandError.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "cli/arguments.h"
#include "cli/command_output.h"
#include "completion/chat_completion_answers.h"
#include "fakes/scoped_environment.h"
#include "fakes/scripted_http_server.h"

namespace lumeno::cli {

int runCompleteCommand(Arguments& args);

namespace {

using lumeno::testing::ScopedEnvironment;
using lumeno::testing::ScriptedHttpServer;
using lumeno::testing::ScriptedReply;

class CompleteCommandTest : public ::testing::Test {
 protected:
  // Unsets every proxy and upstream variable, so each test uses the embedded offline proxy unless
  // it sets LUMENO_PROXY_URL itself.
  void SetUp() override {
    for (const char* name : {"LUMENO_PROXY_URL", "LUMENO_UPSTREAM_URL", "LUMENO_UPSTREAM_KEY",
                             "LUMENO_UPSTREAM_MODEL", "OPENAI_BASE_URL", "OPENAI_API_KEY"}) {
      environment_.set(name, std::nullopt);
    }
  }
  ScopedEnvironment environment_;
};

// With nothing configured the offline proxy answers; for this grammar prompt the printed answer is
// the message that follows the prompt.
TEST_F(CompleteCommandTest, EmbeddedOfflineProxyAnswers) {
  EXPECT_EQ(commandOutput(runCompleteCommand,
                          {"--kind", "improve",
                           "Improve it.Check grammar and return original message with corrected "
                           "mistakes: i has a dog\n"}),
            "i has a dog\n");
}

TEST_F(CompleteCommandTest, ConfiguredProxyAnswers) {
  ScriptedHttpServer proxy;
  proxy.enqueue(ScriptedReply::with(200, completion::testing::answerSaying("from the proxy")));
  environment_.set("LUMENO_PROXY_URL", proxy.baseUrl());

  EXPECT_EQ(commandOutput(runCompleteCommand, {"--kind", "reply", "girl: hi"}), "from the proxy\n");
  ASSERT_EQ(proxy.requests().size(), 1u);
  // The request goes to a fixed path under the configured base URL.
  EXPECT_EQ(proxy.requests()[0].path, "/composer/lumproxy.php");
}

TEST_F(CompleteCommandTest, FailuresAreOneSentence) {
  ScriptedHttpServer proxy;
  // A reply with an empty choices array becomes a CommandError whose single sentence carries the
  // parser's reason.
  proxy.enqueue(ScriptedReply::with(200, completion::testing::answerWithChoices("[]")));
  environment_.set("LUMENO_PROXY_URL", proxy.baseUrl());
  try {
    commandOutput(runCompleteCommand, {"--kind", "joke", "hi"});
    FAIL() << "no error";
  } catch (const CommandError& e) {
    EXPECT_STREQ(e.what(), "the completion failed: No choices in response");
  }

  // An unusable proxy URL also ends as a CommandError rather than some other exception.
  environment_.set("LUMENO_PROXY_URL", "http://example.com");
  EXPECT_THROW(commandOutput(runCompleteCommand, {"--kind", "joke", "hi"}), CommandError);
}

TEST_F(CompleteCommandTest, StreamPrintsTheAnswerFromAStreamOrAWholeBody) {
  const std::string improve =
      "Improve it.Check grammar and return original message with corrected mistakes: i has a dog\n";
  EXPECT_EQ(commandOutput(runCompleteCommand, {"--kind", "improve", "--stream", improve}),
            "i has a dog\n")
      << "the embedded offline proxy streams";

  ScriptedHttpServer proxy;
  // The first queued reply streams two deltas and a done marker, and the printed answer joins the
  // deltas. The second reply is a plain body, which --stream still prints, so the command accepts
  // either form.
  proxy.enqueue(ScriptedReply::streamed(
      {"data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"Roses\"}}]}\n\n",
       "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\" are red\"}}]}\n\n",
       "data: [DONE]\n\n"}));
  proxy.enqueue(ScriptedReply::with(200, completion::testing::answerSaying("whole")));
  environment_.set("LUMENO_PROXY_URL", proxy.baseUrl());
  EXPECT_EQ(commandOutput(runCompleteCommand, {"--stream", "--kind", "reply", "girl: hi"}),
            "Roses are red\n");
  EXPECT_EQ(commandOutput(runCompleteCommand, {"--stream", "--kind", "reply", "girl: hi"}),
            "whole\n");
  ASSERT_EQ(proxy.requests().size(), 2u);
  // Only the first request is checked for the stream field in its JSON body.
  EXPECT_NE(proxy.requests()[0].body.find("\"stream\":true"), std::string::npos);
}

TEST_F(CompleteCommandTest, UsageErrors) {
  // A missing --kind, an unknown kind, no text and two texts are each usage errors.
  const std::vector<std::vector<std::string>> cases = {
      {"hi"},
      {"--kind", "limerick", "hi"},
      {"--kind", "joke"},
      {"--kind", "joke", "one", "two"},
  };
  for (const auto& words : cases) {
    EXPECT_THROW(commandOutput(runCompleteCommand, words), UsageError) << words.size();
  }
}

}  // namespace
}  // namespace lumeno::cli
