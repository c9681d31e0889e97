/*
 * Tests checkBackEnd, which sends a check prompt through a running CompletionProxy and reports
 * either the back end's reply text or an error. The helpers start a proxy whose upstream is a
 * scripted server, then block on a promise until the check's callback delivers its result. The
 * cases cover a real answer, the offline responder, refusals whose text must come back with the
 * key masked, and failures to reach either the proxy or the server behind it.
 */
#include "proxy/back_end_check.h"

#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>

#include "completion/chat_completion_answers.h"
#include "fakes/scripted_http_server.h"
#include "fakes/unused_loopback_port.h"
#include "proxy/completion_proxy.h"

namespace lumeno::proxy {
namespace {

using namespace std::chrono_literals;
using lumeno::testing::ScriptedHttpServer;
using lumeno::testing::ScriptedReply;

constexpr const char* kKey = "sk-check-secret-4321";

// A refusal that quotes the key, as some servers word it.
std::string refusal() {
  return nlohmann::json{
      {"error", {{"message", std::string("Incorrect API key provided: ").append(kKey)}}}}
      .dump();
}

platform::Result<std::string> check(const std::string& proxyBase) {
  net::HttpClient client;
  // The promise turns the callback into a blocking call: get() waits until checkBackEnd calls
  // back. Capturing by reference holds because this function does not return before that.
  std::promise<platform::Result<std::string>> outcome;
  checkBackEnd(client, proxyBase, kKey,
               [&](platform::Result<std::string> result) { outcome.set_value(std::move(result)); });
  return outcome.get_future().get();
}

// A proxy forwarding to `upstream` with kKey, and the check's outcome through it.
platform::Result<std::string> checkThrough(ScriptedHttpServer& upstream) {
  net::HttpClient upstreamClient;
  CompletionProxy::Options options;
  // The upstream URL ends in /v1 and carries kKey and the model name local-model; the first test
  // finds both in the request the upstream recorded.
  options.upstream = Upstream{upstream.baseUrl() + "/v1", kKey, "local-model"};
  options.client = &upstreamClient;
  auto proxy = CompletionProxy::start(std::move(options));
  EXPECT_TRUE(proxy);
  return check((*proxy)->baseUrl());
}

TEST(BackEndCheckTest, AnswersWithTheBackEndsReplyThroughTheProxy) {
  ScriptedHttpServer upstream;
  upstream.enqueue(ScriptedReply::with(200, completion::testing::kRealWorldAnswer));
  auto result = checkThrough(upstream);
  ASSERT_TRUE(result) << result.error();
  // The reply's content comes back unchanged, quotes and emoji included.
  EXPECT_EQ(*result, "\"Is your name Wi-Fi? Because I'm feeling a connection.\" 😄");
  const auto requests = upstream.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Authorization"), std::string("Bearer ") + kKey);
  const auto body = nlohmann::json::parse(requests[0].body);
  EXPECT_EQ(body["model"], "local-model");
  // The first forwarded message is kBackEndCheckPrompt itself, so the check prompt is what the
  // server sees.
  EXPECT_EQ(body["messages"][0]["content"], kBackEndCheckPrompt);
}

TEST(BackEndCheckTest, TheOfflineResponderAnswersToo) {
  auto proxy = CompletionProxy::start({});
  ASSERT_TRUE(proxy);
  auto result = check((*proxy)->baseUrl());
  ASSERT_TRUE(result) << result.error();
  EXPECT_FALSE(result->empty());
}

TEST(BackEndCheckTest, SaysTheStatusAndTheServersMessageWithTheKeyMasked) {
  struct Case {
    ScriptedReply reply;
    std::string expected;
  };
  // starts_with is used because a description may go on past these prefixes. The second row shows
  // that a partial key prefix is masked too. The last row shows that a 200 reply that is no chat
  // completion still counts as a failure.
  const std::vector<Case> cases = {
      {ScriptedReply::with(401, refusal()), "HTTP 401: Incorrect API key provided: ••••"},
      {ScriptedReply::with(401, R"({"error":"The key sk-check-secr... is not valid"})"),
       "HTTP 401: The key ••••... is not valid"},
      {ScriptedReply::with(404, R"({"error":"model 'llama9' not found"})"),
       "HTTP 404: model 'llama9' not found"},
      {ScriptedReply::with(503, "Service Unavailable\n", "text/plain"),
       "HTTP 503: Service Unavailable"},
      {ScriptedReply::with(200, R"({"hello":"world"})"),
       "The server answered, but not with a chat completion: "},
  };
  for (const auto& c : cases) {
    ScriptedHttpServer upstream;
    upstream.enqueue(c.reply);
    auto result = checkThrough(upstream);
    ASSERT_FALSE(result) << c.expected;
    EXPECT_TRUE(result.error().description.starts_with(c.expected)) << result.error();
    // The key must appear nowhere in the description, not just in the prefix that is checked.
    EXPECT_EQ(result.error().description.find(kKey), std::string::npos);
  }
}

TEST(BackEndCheckTest, AnUnreachableProxyIsSaidSo) {
  auto result = check("http://127.0.0.1:" + std::to_string(lumeno::testing::unusedLoopbackPort()));
  ASSERT_FALSE(result);
  // An unreachable proxy and an unreachable server behind it share the code unreachable; only the
  // description tells them apart.
  EXPECT_EQ(result.error().code, static_cast<std::int64_t>(BackEndCheckError::unreachable));
  EXPECT_TRUE(result.error().description.starts_with("The completion proxy could not be reached"));
}

// The proxy answers, but the AI server behind it is down: that is the cause, not the proxy's 502.
TEST(BackEndCheckTest, AnUnreachableAIServerBehindTheProxyIsSaidSo) {
  const std::string port = std::to_string(lumeno::testing::unusedLoopbackPort());
  net::HttpClient upstreamClient;
  CompletionProxy::Options options;
  options.upstream = Upstream{"http://127.0.0.1:" + port + "/v1", kKey, "local-model"};
  options.client = &upstreamClient;
  auto proxy = CompletionProxy::start(std::move(options));
  ASSERT_TRUE(proxy);
  auto result = check((*proxy)->baseUrl());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, static_cast<std::int64_t>(BackEndCheckError::unreachable));
  const std::string& said = result.error().description;
  EXPECT_TRUE(said.starts_with("The AI server could not be reached: ")) << said;
  // Naming the port shows that the message reports the server's own connection failure rather than
  // the proxy's generic 502.
  EXPECT_NE(said.find(port), std::string::npos) << "names where it tried: " << said;
}

}  // namespace
}  // namespace lumeno::proxy
