/*
 * Checks that failureSentence turns a LastFailure (HTTP status, message and upstream-unreachable
 * flag) into one sentence that names the cause and ends with the message in parentheses. Known
 * statuses get their own wording, and 418 and 503 read as a refusal and a failure. Status 200
 * means the answer was not a chat completion, a set flag turns a 502 into an unreachable server,
 * and status 0 blames the proxy.
 */
#include "sim/failure_sentence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumeno::sim {
namespace {

TEST(FailureSentenceTest, NamesTheCauseAPersonCanActOn) {
  // Each row sets the three LastFailure fields the test fills in, together with the exact sentence
  // expected back.
  struct Case {
    int status;
    const char* message;
    bool isUpstreamUnreachable;
    const char* want;
  };
  const std::vector<Case> cases = {
      {401, "Incorrect API key", false,
       "The AI server refused the key (HTTP 401: Incorrect API key)"},
      {403, "Forbidden", false, "The AI server refused access with this key (HTTP 403: Forbidden)"},
      {404, "no such model", false,
       "The AI server does not know this model or address (HTTP 404: no such model)"},
      {429, "slow down", false, "The AI server is limiting requests (HTTP 429: slow down)"},
      {503, "overloaded", false, "The AI server failed (HTTP 503: overloaded)"},
      {418, "teapot", false, "The AI server refused the request (HTTP 418: teapot)"},
      {200, "The member \"id\" is missing.", false,
       "The AI server's answer is not a chat completion (The member \"id\" is missing.)"},
      {502, "Failed to connect to 127.0.0.1 port 9", true,
       "The AI server could not be reached (Failed to connect to 127.0.0.1 port 9)"},
      {0, "Connection refused", false,
       "The completion proxy could not be reached (Connection refused)"},
  };
  for (const Case& c : cases) {
    LastFailure failure;
    failure.status = c.status;
    failure.message = c.message;
    failure.isUpstreamUnreachable = c.isUpstreamUnreachable;
    // The status is streamed after the check so that a mismatch shows which row failed.
    EXPECT_EQ(failureSentence(failure), c.want) << c.status;
  }
}

}  // namespace
}  // namespace lumeno::sim
