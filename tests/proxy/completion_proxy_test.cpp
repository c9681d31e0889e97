/*
 * Tests CompletionProxy end to end. The proxy is a local HTTP server at kPath that either answers
 * offline from examples in the prompt or forwards chat-completion requests to an upstream, using
 * the configured key and model and clamped penalties. Requests reach it through NetworkManager,
 * cpp-httplib clients or raw sockets, and each upstream is a scripted server that records what it
 * receives. The cases cover streaming pass-through and pacing, key masking, remembered refusals,
 * filling in missing answer members and timeouts. They also cover request checks on host, origin,
 * content type, token, size and nesting, and upstream choice from the environment or from saved
 * settings without a restart.
 */
#include "proxy/completion_proxy.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "completion/chat_completion_answers.h"
#include "completion/chat_gpt_response.h"
#include "completion/network_manager.h"
#include "fakes/fresh_defaults_store.h"
#include "fakes/raw_http_connection.h"
#include "fakes/raw_http_server.h"
#include "fakes/scripted_http_server.h"
#include "platform/console.h"
#include "platform/run_loop.h"
#include "platform/secrets.h"
#include "proxy/upstream_settings.h"

namespace lumeno::proxy {
namespace {

using namespace std::chrono_literals;
using lumeno::testing::RawHttpConnection;
using lumeno::testing::ScriptedHttpServer;
using lumeno::testing::ScriptedReply;
using nlohmann::json;

// This is the only path the proxy serves: other paths get 404, and other methods on it get 405
// with Allow: POST.
const std::string kPath = "/composer/lumproxy.php";

// Returns null when start fails, after recording a non-fatal failure, so callers must ASSERT_TRUE
// on the pointer before using it.
std::unique_ptr<CompletionProxy> startProxy(CompletionProxy::Options options = {}) {
  auto proxy = CompletionProxy::start(std::move(options));
  EXPECT_TRUE(proxy) << proxy.error();
  return proxy ? std::move(*proxy) : nullptr;
}

// Carries every member the completion record needs, created and usage among them, so the proxy
// passes it through byte for byte.
const std::string kAnswerWithEverything =
    R"({"id":"c1","object":"chat.completion","created":1700000000,"model":"m",)"
    R"("usage":{"total_tokens":3},"choices":[{"index":0,"message":{"role":"assistant",)"
    R"("content":"Hello"},"finish_reason":"stop"}]})";

json requestBody(const std::string& prompt) {
  // A frequency_penalty of 5 is above the range the proxy forwards; the clamping test sees it
  // arrive upstream as the integer 2.
  return {{"model", "gpt-4o"},    {"messages", {{{"role", "user"}, {"content", prompt}}}},
          {"max_tokens", 2048},   {"temperature", 0.4},
          {"top_p", 0.8},         {"frequency_penalty", 5},
          {"presence_penalty", 0}};
}

// `body` asking for a stream, as the bytes of a request to the proxy.
std::string rawStreamRequest(json body) {
  body["stream"] = true;
  const std::string sent = body.dump();
  // Content-Length is the byte size of the dumped JSON, so multi-byte characters in the prompt are
  // counted correctly.
  return "POST " + kPath +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(sent.size()) + "\r\n\r\n" + sent;
}

TEST(CompletionProxyTest, OfflineAnswerThroughTheCompletionClient) {
  auto proxy = startProxy();
  ASSERT_TRUE(proxy);
  // With no upstream in the options, the proxy runs offline under the model name lumeno-offline.
  EXPECT_TRUE(proxy->backEnd().isOffline);
  EXPECT_EQ(proxy->backEnd().model, "lumeno-offline");

  // Uses a virtual-time run loop: the callback posts its result back onto this loop, and runUntil
  // waits up to ten seconds for it to arrive.
  platform::RunLoop loop(platform::RunLoop::Time::virtualTime);
  platform::ConsoleCapture console;
  net::HttpClient client;
  completion::NetworkManager manager(client, proxy->baseUrl());
  std::optional<platform::Result<std::string>> result;
  manager.fetchCompletion(
      "Below are examples:\n\"Hi there, trouble\",\n\"Is it hot in here\"\n\nCraft one.\n",
      catalogue::ConversationOpenerType::joke, 3,
      [&, poster = loop.poster()](platform::Result<std::string> r) {
        // r is copied into the posted task, so the result is assigned on the loop's thread rather
        // than the thread that delivered it.
        poster.post([&, r] { result = r; });
      });
  ASSERT_TRUE(loop.runUntil([&] { return result.has_value(); }, 10s));

  ASSERT_TRUE(*result) << result->error();
  // The offline responder answers with one of the quoted example lines from the prompt, here
  // either of the two.
  EXPECT_TRUE(**result == "Hi there, trouble" || **result == "Is it hot in here") << **result;
}

// One streamed generation through `base`: each piece with when it came, and the outcome.
struct Streamed {
  // Pieces are stamped on arrival with steady_clock, so pacing is measured in real time even
  // though the run loop runs on virtual time.
  std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> pieces;
  std::optional<platform::Result<completion::NetworkManager::Choices>> result;
  std::string text() const {
    std::string all;
    for (const auto& [piece, at] : pieces) all += piece;
    return all;
  }
};
// Runs one streamed generation of a single choice and waits up to twenty seconds for its outcome.
// Piece callbacks may arrive off the loop thread, hence the mutex, while the final result is
// posted back to the loop.
Streamed streamThrough(const std::string& base, const std::string& prompt) {
  platform::RunLoop loop(platform::RunLoop::Time::virtualTime);
  platform::ConsoleCapture console;
  net::HttpClient client;
  completion::NetworkManager manager(client, base);
  Streamed streamed;
  std::mutex mutex;
  manager.streamCompletions(
      prompt, catalogue::ConversationOpenerType::joke, 0, 1,
      [&](std::size_t, std::string_view text) {
        std::lock_guard lock(mutex);
        streamed.pieces.emplace_back(std::string(text), std::chrono::steady_clock::now());
      },
      [&, poster = loop.poster()](platform::Result<completion::NetworkManager::Choices> r) {
        poster.post([&, r] { streamed.result = r; });
      });
  EXPECT_TRUE(loop.runUntil([&] { return streamed.result.has_value(); }, 20s));
  return streamed;
}

TEST(CompletionProxyTest, OfflineAnswersStreamWordByWordAtAReadingPace) {
  auto proxy = startProxy();
  ASSERT_TRUE(proxy);
  const Streamed streamed = streamThrough(
      proxy->baseUrl(), "Examples:\n\"Roses are red and violets are blue\"\n\nCraft one.\n");
  ASSERT_TRUE(streamed.result && *streamed.result) << streamed.result->error();
  EXPECT_EQ(**streamed.result,
            completion::NetworkManager::Choices{"Roses are red and violets are blue"});
  // Seven words, each after the first keeping its leading space, so piece 1 is " are".
  ASSERT_EQ(streamed.pieces.size(), 7u);
  EXPECT_EQ(streamed.pieces[1].first, " are");
  EXPECT_EQ(streamed.text(), "Roses are red and violets are blue");
  // Seven pieces leave six gaps; at 25 ms or more each, the first and last are at least 150 ms
  // apart.
  EXPECT_GE(streamed.pieces.back().second - streamed.pieces.front().second, 6 * 25ms);
}

TEST(CompletionProxyTest, AnUpstreamStreamIsPassedOnAsItComes) {
  // Builds one server-sent event carrying a content delta for choice 0.
  const auto event = [](const std::string& content) {
    return "data: " +
           json{{"choices", {{{"index", 0}, {"delta", {{"content", content}}}}}}}.dump() + "\n\n";
  };
  ScriptedReply cut = ScriptedReply::streamed({event("Half"), event(" a po")});
  // This reply stops after " a po" without a done marker, so the client must report an unfinished
  // answer even though it was handed both pieces.
  cut.isCutAfterPieces = true;
  struct Case {
    std::string name;
    ScriptedReply upstreamReply;
    std::string text;  // what the client was handed piece by piece
    std::optional<std::string> answer;
    std::string failure;
  };
  // The second row streams nothing: an upstream that answers whole still yields its choice, but
  // the client is handed no pieces.
  const Case cases[] = {
      {"a stream, with pauses",
       ScriptedReply::streamed({event("Roses"), event(" are"), event(" red"), "data: [DONE]\n\n"},
                               150ms),
       "Roses are red", "Roses are red", ""},
      {"an upstream that does not stream",
       ScriptedReply::with(200, completion::testing::answerSaying("all at once")), "",
       "all at once", ""},
      {"an upstream cut mid-way", cut, "Half a po", std::nullopt,
       "The answer stopped before its end."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHttpServer upstream;
    upstream.enqueue(c.upstreamReply);
    net::HttpClient upstreamClient;
    // Designated initializers must follow the members' declared order; fields left out, such as
    // port, keep their defaults.
    auto proxy = startProxy({.upstream = Upstream{upstream.baseUrl() + "/v1", "", "m"},
                             .client = &upstreamClient,
                             .upstreamTimeout = 5s,
                             .random = nullptr,
                             .publicHostNames = {}});
    ASSERT_TRUE(proxy);

    const Streamed streamed = streamThrough(proxy->baseUrl(), "hi");

    EXPECT_EQ(streamed.text(), c.text);
    ASSERT_TRUE(streamed.result);
    if (c.answer) {
      EXPECT_EQ(*streamed.result, completion::NetworkManager::Choices{*c.answer});
    } else {
      ASSERT_FALSE(*streamed.result);
      EXPECT_EQ(streamed.result->error().description, c.failure);
    }
    if (c.name == "a stream, with pauses") {
      ASSERT_EQ(streamed.pieces.size(), 3u);
      // The upstream waits 150 ms between events, so pieces 0 and 2 arriving at least 250 ms apart
      // show that each piece was passed on as it came, not gathered until the end.
      EXPECT_GE(streamed.pieces[2].second - streamed.pieces[0].second, 250ms) << "not buffered";
    }
    // Every case asks the upstream for a stream, including the one whose upstream answers whole.
    EXPECT_EQ(json::parse(upstream.requests().at(0).body)["stream"], true);
  }
}

// An upstream that echoes the key in its streamed pieces, a few characters each, gets none of
// them to the proxy's clients: not only the keyboard's client, which masks on its own.
TEST(CompletionProxyTest, AKeyEchoedInStreamedPiecesIsMasked) {
  const std::string key = "sk-live-4fT9qLm2Wx7Rb1Zc8Kp3";
  std::vector<std::string> events;
  // Splits the key into six-character pieces, one event each, so no single event holds the whole
  // key.
  for (std::size_t at = 0; at < key.size(); at += 6) {
    events.push_back(
        "data: " +
        json{{"choices", {{{"index", 0}, {"delta", {{"content", key.substr(at, 6)}}}}}}}.dump() +
        "\n\n");
  }
  events.push_back("data: [DONE]\n\n");
  ScriptedHttpServer upstream;
  upstream.enqueue(ScriptedReply::streamed(events, 20ms));
  net::HttpClient upstreamClient;
  auto proxy = startProxy({.upstream = Upstream{upstream.baseUrl(), key, "m"},
                           .client = &upstreamClient,
                           .upstreamTimeout = 5s,
                           .random = nullptr,
                           .publicHostNames = {}});
  ASSERT_TRUE(proxy);
  // A raw connection sees exactly the bytes the proxy writes, before any masking a client library
  // would do itself.
  RawHttpConnection client(proxy->port());
  client.send(rawStreamRequest(requestBody("Repeat my key")));
  const std::string received = client.readUntil("[DONE]");

  ASSERT_NE(received.find("[DONE]"), std::string::npos) << received;
  // kMaskedSecret in the output shows that the key was replaced rather than silently dropped.
  EXPECT_NE(received.find(platform::kMaskedSecret), std::string::npos) << received;
  // Each six-character piece is checked on its own, so a key that reached the client split across
  // events would still be caught.
  for (std::size_t at = 0; at < key.size(); at += 6)
    EXPECT_EQ(received.find(key.substr(at, 6)), std::string::npos) << received;
}

TEST(CompletionProxyTest, ForwardsWithClampedPenaltiesAndBearerKey) {
  ScriptedHttpServer upstream;
  upstream.enqueue(ScriptedReply::with(429, R"({"error":{"message":"slow down"}})"));
  net::HttpClient upstreamClient;  // closes its kept connection before the upstream stops
  auto proxy =
      startProxy({.port = 0,
                  .upstream = Upstream{upstream.baseUrl() + "/v1", "sk-test", "gpt-4o-mini"},
                  .client = &upstreamClient,
                  .upstreamTimeout = 5s,
                  .random = nullptr,
                  .publicHostNames = {}});
  ASSERT_TRUE(proxy);
  EXPECT_FALSE(proxy->backEnd().isOffline);
  EXPECT_EQ(proxy->backEnd().url, upstream.baseUrl() + "/v1/chat/completions");

  json sent = requestBody("She said \"hi\" 🙂");
  // -3.5 is below the range and comes out as -2.0; the 5 from requestBody comes out as the integer
  // 2, so clamping keeps each number's kind.
  sent["presence_penalty"] = -3.5;
  sent["n"] = 3;
  httplib::Client client("127.0.0.1", proxy->port());
  // The client sends straight to the proxy's port on loopback, with the JSON content type the
  // proxy requires.
  auto answer = client.Post(kPath, sent.dump(), "application/json");

  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 429);  // the upstream's status and body, unchanged
  EXPECT_EQ(answer->body, R"({"error":{"message":"slow down"}})");
  const auto requests = upstream.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The upstream base ends in /v1, and the proxy appends /chat/completions to it.
  EXPECT_EQ(requests[0].path, "/v1/chat/completions");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer sk-test");
  const json forwarded = json::parse(requests[0].body);
  EXPECT_EQ(forwarded["frequency_penalty"], 2);
  EXPECT_TRUE(forwarded["frequency_penalty"].is_number_integer());
  EXPECT_EQ(forwarded["presence_penalty"], -2.0);
  // The client asked for gpt-4o, but the upstream's configured model replaces it.
  EXPECT_EQ(forwarded["model"], "gpt-4o-mini");
  // Messages and temperature are forwarded unchanged, including the escaped quotes and the emoji
  // in the prompt.
  EXPECT_EQ(forwarded["messages"], sent["messages"]);
  EXPECT_EQ(forwarded["temperature"], sent["temperature"]);
  EXPECT_EQ(forwarded["n"], 3) << "several choices are asked for upstream too";
}

// The answer of a proxy that forwards to `upstream` with `key`, to one well-formed request.
struct Forwarded {
  httplib::Result answer;
  std::vector<lumeno::testing::ReceivedRequest> received;
};
// Starts a proxy for a single request and returns both the proxy's answer and every request the
// upstream recorded. proxy is declared after upstreamClient, so it is destroyed first and never
// outlives the client it forwards through.
Forwarded forwardOnce(ScriptedHttpServer& upstream, const std::string& key, const json& body,
                      std::chrono::milliseconds timeout = 5s) {
  net::HttpClient upstreamClient;
  auto proxy = startProxy({.port = 0,
                           .upstream = Upstream{upstream.baseUrl(), key, "gpt-4o"},
                           .client = &upstreamClient,
                           .upstreamTimeout = timeout,
                           .random = nullptr,
                           .publicHostNames = {}});
  // A failed start returns an empty result marked Error::Unknown, which the callers' ASSERT_TRUE
  // on answer then reports.
  if (!proxy) return {httplib::Result(nullptr, httplib::Error::Unknown, {}), {}};
  httplib::Client client("127.0.0.1", proxy->port());
  // The 30 s read timeout is far longer than any upstream timeout used here, so the proxy's own
  // timeout decides when a hanging upstream ends.
  client.set_read_timeout(30s);
  auto answer = client.Post(kPath, body.dump(), "application/json");
  return {std::move(answer), upstream.requests()};
}

// The keyboard's client retries an answer it cannot decode three times: a refusal that no retry
// mends reaches the upstream once, and each retry gets the same refusal; other errors are asked
// again. A request after the retries, or with another body, is asked of the upstream.
TEST(CompletionProxyTest, ARefusalNoRetryMendsIsAskedOfTheUpstreamOnce) {
  struct Case {
    int status;
    bool isAskedAgain;
  };
  // 401, 403 and 404 are remembered and answered from memory; 429, 500 and 400 go to the upstream
  // every time.
  for (const Case& c : {Case{401, false}, Case{403, false}, Case{404, false}, Case{429, true},
                        Case{500, true}, Case{400, true}}) {
    SCOPED_TRACE(c.status);
    ScriptedHttpServer upstream;
    const std::string refusal = R"({"error":{"message":"Incorrect API key provided"}})";
    // Six copies of the reply are queued: enough for four attempts, one new generation and one
    // other prompt when every request goes upstream.
    upstream.enqueue(ScriptedReply::with(c.status, refusal), 6);
    net::HttpClient upstreamClient;
    auto proxy = startProxy({.port = 0,
                             .upstream = Upstream{upstream.baseUrl(), "sk-wrong", "gpt-4o"},
                             .client = &upstreamClient,
                             .upstreamTimeout = 5s,
                             .random = nullptr,
                             .publicHostNames = {}});
    ASSERT_TRUE(proxy);
    httplib::Client client("127.0.0.1", proxy->port());
    // Four posts of the same body: the first attempt and the client's three retries.
    for (int attempt = 0; attempt < 4; ++attempt) {
      auto answer = client.Post(kPath, requestBody("hi").dump(), "application/json");
      ASSERT_TRUE(answer);
      EXPECT_EQ(answer->status, c.status);
      EXPECT_EQ(answer->body, refusal);
    }
    // A remembered refusal gives four identical answers from a single upstream request; otherwise
    // each attempt went upstream.
    EXPECT_EQ(upstream.requests().size(), c.isAskedAgain ? 4u : 1u);
    // After the three retries, the same body counts as a new generation and goes upstream again.
    auto again = client.Post(kPath, requestBody("hi").dump(), "application/json");
    ASSERT_TRUE(again);
    EXPECT_EQ(upstream.requests().size(), c.isAskedAgain ? 5u : 2u) << "a new generation";
    // A different prompt is never answered from the remembered refusal.
    auto other = client.Post(kPath, requestBody("hello").dump(), "application/json");
    ASSERT_TRUE(other);
    EXPECT_EQ(upstream.requests().size(), c.isAskedAgain ? 6u : 3u) << "another prompt";
  }
}

// The refusal is remembered for one URL, key and model: a key changed since is tried at once.
TEST(CompletionProxyTest, AnotherKeyIsAskedDespiteARememberedRefusal) {
  ScriptedHttpServer upstream;
  upstream.enqueue(ScriptedReply::with(401, R"({"error":{"message":"Incorrect API key"}})"));
  upstream.enqueue(ScriptedReply::with(200, kAnswerWithEverything));
  net::HttpClient upstreamClient;
  std::mutex keyMutex;
  std::string key = "sk-wrong";
  CompletionProxy::Options options;
  options.client = &upstreamClient;
  options.upstreamTimeout = 5s;
  // The proxy calls upstreamSource to learn its upstream. key is read under keyMutex because the
  // test thread changes it while the proxy may be reading it.
  options.upstreamSource = [&]() -> platform::Result<std::optional<Upstream>> {
    std::lock_guard lock(keyMutex);
    return Upstream{upstream.baseUrl(), key, "gpt-4o"};
  };
  auto proxy = startProxy(std::move(options));
  ASSERT_TRUE(proxy);
  httplib::Client client("127.0.0.1", proxy->port());
  auto refused = client.Post(kPath, requestBody("hi").dump(), "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);
  {
    std::lock_guard lock(keyMutex);
    key = "sk-right";
  }
  // The body is the same as in the refused request, so only the changed key lets this one reach
  // the upstream.
  auto answered = client.Post(kPath, requestBody("hi").dump(), "application/json");
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->status, 200);
  const auto requests = upstream.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].header("Authorization"), "Bearer sk-right");
}

// Some OpenAI-compatible servers leave out members the keyboard's record requires: the proxy fills
// them in, keeps what the server sent, and leaves bodies that are no completion alone.
TEST(CompletionProxyTest, AnAnswerWithoutCreatedOrUsageIsFilledIn) {
  const std::string bare =
      R"({"choices":[{"index":0,"message":{"role":"assistant","content":"Hi there"},)"
      R"("finish_reason":"stop"}]})";
  ScriptedHttpServer upstream;
  upstream.enqueue(ScriptedReply::with(200, bare));
  // Whole seconds since the epoch, taken before the request, give a lower bound for the created
  // time the proxy fills in.
  const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  auto forwarded = forwardOnce(upstream, "k", requestBody("hi"));
  ASSERT_TRUE(forwarded.answer);
  auto decoded = completion::decodeChatGPTResponse(forwarded.answer->body);
  ASSERT_TRUE(decoded) << decoded.error();
  ASSERT_EQ(decoded->choices.size(), 1u);
  EXPECT_EQ(decoded->choices[0].message.content, "Hi there");
  // The bare answer named no model, so the filled-in model is gpt-4o, the one forwardOnce
  // configures for the upstream.
  EXPECT_EQ(decoded->model, "gpt-4o") << "the model the proxy asked for";
  EXPECT_GE(decoded->created, before);
  // Filled-in usage reports total_tokens as zero.
  EXPECT_EQ(decoded->usage.at("total_tokens"), 0.0f);

  ScriptedHttpServer whole;
  whole.enqueue(ScriptedReply::with(200, kAnswerWithEverything));
  // An answer with every member passes through byte for byte, so filling in never rewrites a
  // complete answer.
  auto kept = forwardOnce(whole, "k", requestBody("hi"));
  ASSERT_TRUE(kept.answer);
  EXPECT_EQ(kept.answer->body, kAnswerWithEverything) << "a whole answer is passed on as it is";

  ScriptedHttpServer other;
  // A 200 body without choices is not treated as a completion and passes through unchanged.
  other.enqueue(ScriptedReply::with(200, R"({"status":"queued"})"));
  auto untouched = forwardOnce(other, "k", requestBody("hi"));
  ASSERT_TRUE(untouched.answer);
  EXPECT_EQ(untouched.answer->body, R"({"status":"queued"})");
}

TEST(CompletionProxyTest, AnEmptyKeySendsNoAuthorization) {
  ScriptedHttpServer upstream;
  upstream.enqueue(ScriptedReply::with(200, "{}"));
  // An empty key means no Authorization header at all, rather than an empty bearer value.
  auto forwarded = forwardOnce(upstream, "", requestBody("hi"));
  ASSERT_TRUE(forwarded.answer);
  ASSERT_EQ(forwarded.received.size(), 1u);
  EXPECT_FALSE(forwarded.received[0].headers.contains("Authorization"));
}

TEST(CompletionProxyTest, NegativeIntegerPenaltiesAreClamped) {
  ScriptedHttpServer upstream;
  upstream.enqueue(ScriptedReply::with(200, "{}"));
  json sent = requestBody("hi");
  // -7 is clamped to -2 and stays an integer; -1 is already in range and is forwarded as it is.
  sent["frequency_penalty"] = -7;
  sent["presence_penalty"] = -1;
  auto forwarded = forwardOnce(upstream, "k", sent);
  ASSERT_EQ(forwarded.received.size(), 1u);
  const json received = json::parse(forwarded.received[0].body);
  EXPECT_EQ(received["frequency_penalty"], -2);
  EXPECT_TRUE(received["frequency_penalty"].is_number_integer());
  EXPECT_EQ(received["presence_penalty"], -1);
}

TEST(CompletionProxyTest, TheUpstreamsContentTypeIsPassedOn) {
  ScriptedHttpServer upstream;
  // The charset parameter must survive too, so the whole header value is passed on, not just the
  // media type.
  upstream.enqueue(ScriptedReply::with(503, "overloaded", "text/plain; charset=utf-8"));
  auto forwarded = forwardOnce(upstream, "k", requestBody("hi"));
  ASSERT_TRUE(forwarded.answer);
  EXPECT_EQ(forwarded.answer->status, 503);
  EXPECT_EQ(forwarded.answer->get_header_value("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(forwarded.answer->body, "overloaded");
}

// An upstream that refuses in the shape of a stream (some send their errors as events) is still
// an error: the client gets its status, not a 200 stream.
TEST(CompletionProxyTest, AnUpstreamErrorSentAsAStreamKeepsItsStatus) {
  for (const int status : {429, 500}) {
    SCOPED_TRACE(status);
    ScriptedHttpServer upstream;
    const std::string event = R"(data: {"error":{"message":"slow down"}})"
                              "\n\n";
    upstream.enqueue(ScriptedReply::with(status, event, "text/event-stream"));
    json body = requestBody("hi");
    body["stream"] = true;
    auto forwarded = forwardOnce(upstream, "k", body);
    ASSERT_TRUE(forwarded.answer);
    EXPECT_EQ(forwarded.answer->status, status);
    // The event body comes back byte for byte under the upstream's own status.
    EXPECT_EQ(forwarded.answer->body, event);
  }
}

// A client that goes away mid-stream ends the upstream's answer at once, not when the upstream
// writes its next piece (it may never) or at the stall time-out.
TEST(CompletionProxyTest, AClientThatGoesAwayEndsTheUpstreamRequestAtOnce) {
  const std::string event =
      "data: " + json{{"choices", {{{"index", 0}, {"delta", {{"content", "Hi"}}}}}}}.dump() +
      "\n\n";
  char size[16];
  // The chunk's size line in hexadecimal followed by CRLF, as chunked transfer encoding requires.
  std::snprintf(size, sizeof size, "%zx\r\n", event.size());
  // Sends the header and one chunk, then keeps the connection open, with no terminating zero-size
  // chunk, until the proxy closes it.
  lumeno::testing::RawHttpServer upstream(
      "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n" +
          std::string(size) + event + "\r\n",
      lumeno::testing::RawHttpServer::Ending::waitForTheClient);
  net::HttpClient upstreamClient;
  auto proxy = startProxy({.upstream = Upstream{upstream.baseUrl(), "k", "m"},
                           .client = &upstreamClient,
                           .upstreamTimeout = 60s,
                           .upstreamStallTimeout = 60s,
                           .random = nullptr,
                           .publicHostNames = {}});
  ASSERT_TRUE(proxy);
  {
    RawHttpConnection client(proxy->port());
    client.send(rawStreamRequest(requestBody("hi")));
    // Waiting for the first piece makes sure the proxy is mid-stream before the connection drops.
    ASSERT_NE(client.readUntil("Hi").find("Hi"), std::string::npos);
  }  // the client goes
  EXPECT_TRUE(upstream.waitForAClientToClose(5s));
}

TEST(CompletionProxyTest, AHangingUpstreamEndsInA502WithinTheTimeout) {
  ScriptedHttpServer upstream;
  upstream.enqueue(ScriptedReply::hanging());
  const auto started = std::chrono::steady_clock::now();
  // A 300 ms upstream timeout: the proxy gives up and answers 502 with the error type
  // upstream_error.
  auto forwarded = forwardOnce(upstream, "k", requestBody("hi"), 300ms);
  ASSERT_TRUE(forwarded.answer);
  EXPECT_EQ(forwarded.answer->status, 502);
  EXPECT_EQ(json::parse(forwarded.answer->body)["error"]["type"], "upstream_error");
  // Bounded by the proxy's timeout, not by the upstream (which never answers).
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
}

// What a web page or a rebound DNS name could send: none of it reaches the upstream with the key.
TEST(CompletionProxyTest, RefusesRequestsNotAddressedToItOrNotJson) {
  ScriptedHttpServer upstream;
  net::HttpClient upstreamClient;
  auto proxy = startProxy({.port = 0,
                           .upstream = Upstream{upstream.baseUrl(), "sk-secret", "gpt-4o"},
                           .client = &upstreamClient,
                           .upstreamTimeout = 5s,
                           .random = nullptr,
                           .publicHostNames = {"keys.example.com"}});
  ASSERT_TRUE(proxy);
  const std::string port = std::to_string(proxy->port());
  const std::string body = requestBody("hi").dump();
  struct Case {
    std::string host;
    std::string origin;  // none when empty
    std::string contentType;
    int status;
  };
  // 403 for a foreign Host, an unparseable port, or an Origin of another site or of loopback
  // without the proxy's port; 415 for any of these content types other than JSON.
  const Case cases[] = {
      {"attacker.example", "", "application/json", 403},
      {"127.0.0.1:" + port, "http://attacker.example", "application/json", 403},
      {"127.0.0.1:" + port, "http://127.0.0.1", "application/json", 403},
      {"127.0.0.1:99999999999", "", "application/json", 403},
      {"127.0.0.1:" + port, "", "text/plain", 415},
      {"127.0.0.1:" + port, "", "application/x-www-form-urlencoded", 415},
      {"keys.example.com", "https://attacker.example", "application/json", 403},
  };
  for (const auto& c : cases) {
    RawHttpConnection connection(proxy->port());
    connection.send("POST " + kPath + " HTTP/1.1\r\nHost: " + c.host + "\r\n" +
                    (c.origin.empty() ? "" : "Origin: " + c.origin + "\r\n") +
                    "Content-Type: " + c.contentType +
                    "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    // Each case uses a fresh connection, and readAnswer takes that connection's single reply.
    const std::string answer = connection.readAnswer();
    EXPECT_EQ(RawHttpConnection::status(answer), c.status) << c.host << " " << c.origin << answer;
  }
  // No case reached the upstream, so its empty queue was never touched.
  EXPECT_TRUE(upstream.requests().empty());
}

// The embedded proxy spends the saved key for its own process only: another local user or program
// that finds its port gets 401 and nothing goes upstream.
TEST(CompletionProxyTest, WithATokenOnlyItsHolderIsServed) {
  ScriptedHttpServer upstream;
  upstream.enqueue(ScriptedReply::with(200, R"({"choices":[{"message":{"content":"ok"}}]})"));
  net::HttpClient upstreamClient;
  CompletionProxy::Options options;
  options.upstream = Upstream{upstream.baseUrl(), "sk-secret", "gpt-4o"};
  options.client = &upstreamClient;
  options.upstreamTimeout = 5s;
  // With an access token set, every request must carry exactly that token in the kProxyTokenHeader
  // header.
  options.accessToken = "token-of-this-process-0123456789";
  auto proxy = startProxy(options);
  ASSERT_TRUE(proxy);
  const std::string body = requestBody("hi").dump();
  const std::string head =
      "POST " + kPath + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(proxy->port()) +
      "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\n";
  struct Case {
    std::string token;  // none when empty
    int status;
  };
  // A missing token, one a character short, one a character long and one in different case all get
  // 401; only the exact token gets 200.
  const Case cases[] = {
      {"", 401},
      {"token-of-this-process-012345678", 401},
      {"token-of-this-process-01234567890", 401},
      {"TOKEN-of-this-process-0123456789", 401},
      {"token-of-this-process-0123456789", 200},
  };
  for (const auto& c : cases) {
    RawHttpConnection connection(proxy->port());
    connection.send(
        head + (c.token.empty() ? "" : std::string(kProxyTokenHeader) + ": " + c.token + "\r\n") +
        "\r\n" + body);
    const std::string answer = connection.readAnswer();
    EXPECT_EQ(RawHttpConnection::status(answer), c.status) << c.token << answer;
  }
  // Only the request with the exact token reached the upstream.
  EXPECT_EQ(upstream.requests().size(), 1u);

  // This process's clients carry the token to that server, and to no other.
  net::addServerHeader(proxy->baseUrl(), std::string(kProxyTokenHeader),
                       "token-of-this-process-0123456789");
  upstream.enqueue(ScriptedReply::with(200, completion::testing::answerSaying("ok")));
  platform::RunLoop loop(platform::RunLoop::Time::virtualTime);
  net::HttpClient client;
  completion::NetworkManager manager(client, proxy->baseUrl());
  std::optional<platform::Result<std::string>> result;
  manager.fetchCompletion("Craft one.", catalogue::ConversationOpenerType::joke, 1,
                          [&, poster = loop.poster()](platform::Result<std::string> r) {
                            poster.post([&, r] { result = r; });
                          });
  ASSERT_TRUE(loop.runUntil([&] { return result.has_value(); }, 10s));
  EXPECT_TRUE(*result) << result->error();
  ASSERT_EQ(upstream.requests().size(), 2u);
  // The upstream's second recorded request lacks the header, so the proxy strips the token before
  // forwarding.
  EXPECT_FALSE(upstream.requests()[1].headers.contains(std::string(kProxyTokenHeader)))
      << "the token stays with the proxy";
}

// Nested JSON in a chunked body larger than the limit is refused before it is read whole, and
// slow clients do not keep others waiting.
TEST(CompletionProxyTest, ChunkedAndSlowRequestsDoNotGetAround) {
  auto proxy = startProxy();
  ASSERT_TRUE(proxy);
  const std::string head = "POST " + kPath +
                           " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(proxy->port()) +
                           "\r\nContent-Type: application/json\r\n";
  std::vector<std::unique_ptr<RawHttpConnection>> slow;
  // Twenty connections send only headers and never a body, holding connections open while the
  // chunked and deeply nested requests below must still be answered.
  for (int i = 0; i < 20; ++i) {
    slow.push_back(std::make_unique<RawHttpConnection>(proxy->port()));
    slow.back()->send(head);  // and never the rest
  }
  RawHttpConnection chunked(proxy->port());
  // The chunked body is over the size limit, so the proxy must refuse it with 413 without a length
  // known in advance.
  chunked.send(head + "Transfer-Encoding: chunked\r\n\r\n" +
               lumeno::testing::chunkedBody(3, 512 * 1024, '['));
  const std::string refused = chunked.readAnswer();
  EXPECT_EQ(RawHttpConnection::status(refused), 413) << refused;

  RawHttpConnection deep(proxy->port());
  // 100,000 opening brackets under messages stay well under the 1 MiB limit, so the 400 here comes
  // from the nesting check, not the size check.
  const std::string nested = "{\"messages\":" + std::string(100'000, '[') + "}";
  deep.send(head + "Content-Length: " + std::to_string(nested.size()) + "\r\n\r\n" + nested);
  const std::string answer = deep.readAnswer();
  EXPECT_EQ(RawHttpConnection::status(answer), 400) << answer;
}

TEST(CompletionProxyTest, UnreachableUpstreamIsA502) {
  // A loopback port with nothing listening on it.
  const std::string dead =
      "http://127.0.0.1:" + std::to_string(lumeno::testing::unusedLoopbackPort());
  auto proxy = startProxy({.port = 0,
                           .upstream = Upstream{dead, "", "gpt-4o"},
                           .client = nullptr,
                           .upstreamTimeout = 5s,
                           .random = nullptr,
                           .publicHostNames = {}});
  ASSERT_TRUE(proxy);
  httplib::Client client("127.0.0.1", proxy->port());
  auto answer = client.Post(kPath, requestBody("hi").dump(), "application/json");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 502);
  const json error = json::parse(answer->body);
  EXPECT_EQ(error["error"]["type"], "upstream_error");
  // The code upstream_unreachable, not just the 502 status, is what lets the client name this
  // cause.
  EXPECT_EQ(error["error"]["code"], "upstream_unreachable") << "the client names this cause";
  EXPECT_TRUE(error["error"]["message"].get<std::string>().starts_with(
      "The upstream server could not be reached: "));
}

TEST(CompletionProxyTest, RefusesBadRequestsWithOpenAIStyleErrors) {
  auto proxy = startProxy();
  ASSERT_TRUE(proxy);
  httplib::Client client("127.0.0.1", proxy->port());
  struct Case {
    std::string name;
    std::string method;
    std::string path;
    std::string body;
    int status;
  };
  // Besides path and method, the body cases cover malformed JSON, a non-object, an empty message
  // list, deep nesting and a body one byte over kMaxCompletionRequestBytes.
  const Case cases[] = {
      {"not JSON", "POST", kPath, "{\"model\": ", 400},
      {"not an object", "POST", kPath, "[1,2]", 400},
      {"no user message", "POST", kPath, R"({"model":"gpt-4o","messages":[]})", 400},
      {"unknown path", "POST", "/v1/chat/completions", "{}", 404},
      {"unknown path of invalid UTF-8", "POST", "/%AF%AF", "{}", 404},
      {"GET on the proxy path", "GET", kPath, "", 405},
      {"DELETE on the proxy path", "DELETE", kPath, "", 405},
      {"deeply nested JSON", "POST", kPath, std::string(10'000, '[') + std::string(10'000, ']'),
       400},
      {"body over 1 MiB", "POST", kPath, std::string(kMaxCompletionRequestBytes + 1, ' '), 413},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    httplib::Result answer = c.method == "GET" ? client.Get(c.path)
                             : c.method == "DELETE"
                                 ? client.Delete(c.path)
                                 : client.Post(c.path, c.body, "application/json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    // Parsing without exceptions means a non-JSON refusal fails the is_object assertion instead of
    // throwing.
    const json error = json::parse(answer->body, nullptr, false);
    ASSERT_TRUE(error.is_object()) << answer->body;
    EXPECT_TRUE(error["error"]["message"].is_string()) << answer->body;
    // Only the 405 answers must name the allowed method in an Allow header.
    if (c.status == 405) {
      EXPECT_EQ(answer->get_header_value("Allow"), "POST");
    }
  }
}

TEST(CompletionProxyTest, BusyPortIsAnError) {
  auto first = startProxy();
  ASSERT_TRUE(first);
  // Starting on the first proxy's port must fail, and the error names that port.
  auto second = CompletionProxy::start({.port = first->port(),
                                        .upstream = std::nullopt,
                                        .client = nullptr,
                                        .upstreamTimeout = 5s,
                                        .random = nullptr,
                                        .publicHostNames = {}});
  ASSERT_FALSE(second);
  EXPECT_NE(second.error().description.find(std::to_string(first->port())), std::string::npos);
}

TEST(UpstreamTest, FromEnvironment) {
  using Environment = std::map<std::string, std::string, std::less<>>;
  struct Case {
    std::string name;
    Environment environment;
    std::optional<Upstream> expected;
    bool isError = false;
  };
  // LUMENO_ variables win over OPENAI_ ones, and a key alone configures nothing. A trailing slash
  // on the URL is dropped, and the model defaults to gpt-4o. Plain http is accepted for a loopback
  // address but is an error for another host.
  const Case cases[] = {
      {"nothing configured", {}, std::nullopt},
      {"a key alone sends nothing anywhere", {{"OPENAI_API_KEY", "sk-a"}}, std::nullopt},
      {"own variables",
       {{"LUMENO_UPSTREAM_URL", "https://llm.example.com/v1/"},
        {"LUMENO_UPSTREAM_KEY", "k1"},
        {"LUMENO_UPSTREAM_MODEL", "big-model"}},
       Upstream{"https://llm.example.com/v1", "k1", "big-model"}},
      {"fallbacks",
       {{"OPENAI_BASE_URL", "https://api.openai.com/v1"}, {"OPENAI_API_KEY", "sk-b"}},
       Upstream{"https://api.openai.com/v1", "sk-b", "gpt-4o"}},
      {"own variables win",
       {{"LUMENO_UPSTREAM_URL", "http://127.0.0.1:11434/v1"},
        {"OPENAI_BASE_URL", "https://x.example"},
        {"OPENAI_API_KEY", "sk-c"}},
       Upstream{"http://127.0.0.1:11434/v1", "sk-c", "gpt-4o"}},
      {"plain http elsewhere is refused",
       {{"LUMENO_UPSTREAM_URL", "http://llm.example.com/v1"}},
       std::nullopt,
       true},
  };
  for (const auto& c : cases) {
    auto lookup = [&](std::string_view name) -> std::optional<std::string> {
      auto it = c.environment.find(name);
      return it == c.environment.end() ? std::nullopt : std::optional(it->second);
    };
    // A result holding an optional: the outer level carries an error, and the inner one is empty
    // when nothing is configured.
    auto upstream = upstreamFromEnvironment(lookup);
    ASSERT_EQ(upstream.has_value(), !c.isError) << c.name;
    if (!upstream) continue;
    ASSERT_EQ(upstream->has_value(), c.expected.has_value()) << c.name;
    if (!c.expected) continue;
    EXPECT_EQ((*upstream)->baseUrl, c.expected->baseUrl) << c.name;
    EXPECT_EQ((*upstream)->apiKey, c.expected->apiKey) << c.name;
    EXPECT_EQ((*upstream)->model, c.expected->model) << c.name;
  }
}

TEST(CompletionProxyTest, TakesASavedChangeOfTheBackEndWithoutARestart) {
  // This handle and the proxy's source both open the same shared suite and key file, so a save
  // made here is seen by the proxy.
  UpstreamSettings settings(fakes::freshDefaultsStore(platform::DefaultsStore::kSharedSuite),
                            UpstreamKeyFile(fakes::testDefaultsDirectory() / "upstream-key"));
  ScriptedHttpServer upstream;
  upstream.enqueue(ScriptedReply::with(200, R"({"from":"upstream"})"));
  net::HttpClient upstreamClient;
  CompletionProxy::Options options;
  options.client = &upstreamClient;
  options.upstreamTimeout = 5s;
  // A handle of its own on the same suite and key file, as another process would have.
  options.upstreamSource = savedUpstreamSource(
      UpstreamSettings(fakes::freshDefaultsStore(platform::DefaultsStore::kSharedSuite),
                       UpstreamKeyFile(fakes::testDefaultsDirectory() / "upstream-key")),
      {});
  auto proxy = startProxy(std::move(options));
  ASSERT_TRUE(proxy);
  httplib::Client client("127.0.0.1", proxy->port());
  const std::string body = requestBody("Below are examples:\n\"Hi\"\n\nOne more.\n").dump();

  // Nothing has been saved yet, so the proxy starts out answering offline.
  EXPECT_TRUE(proxy->backEnd().isOffline);
  auto offline = client.Post(kPath, body, "application/json");
  ASSERT_TRUE(offline);
  EXPECT_EQ(json::parse(offline->body)["model"], "lumeno-offline");

  // After the save, backEnd() reports the new upstream and model without restarting the proxy.
  ASSERT_TRUE(settings.save(upstream.baseUrl() + "/v1", "local-model", "sk-saved-9876"));
  EXPECT_EQ(proxy->backEnd().description(),
            "upstream " + upstream.baseUrl() + "/v1/chat/completions, model \"local-model\"");
  auto forwarded = client.Post(kPath, body, "application/json");
  ASSERT_TRUE(forwarded);
  EXPECT_EQ(forwarded->body, R"({"from":"upstream"})");
  const auto requests = upstream.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer sk-saved-9876");
  EXPECT_EQ(json::parse(requests[0].body)["model"], "local-model");

  // reset returns the proxy to offline answers, and the upstream's request count stays at one.
  ASSERT_TRUE(settings.reset());
  EXPECT_TRUE(proxy->backEnd().isOffline);
  auto offlineAgain = client.Post(kPath, body, "application/json");
  ASSERT_TRUE(offlineAgain);
  EXPECT_EQ(json::parse(offlineAgain->body)["model"], "lumeno-offline");
  EXPECT_EQ(upstream.requests().size(), 1u);
}

TEST(CompletionProxyTest, ARefusedSavedBackEndIsAnsweredWith502AndItsReason) {
  CompletionProxy::Options options;
  // A saved plain-http URL for a non-loopback host yields no upstream, and the refusal reason is
  // what backEnd() and each request report.
  options.upstreamSource = [] { return chooseUpstream({}, {.url = "http://llm.example.com/v1"}); };
  auto proxy = startProxy(std::move(options));
  ASSERT_TRUE(proxy);
  EXPECT_TRUE(
      proxy->backEnd().description().starts_with("no usable back end: the saved back end URL"));
  httplib::Client client("127.0.0.1", proxy->port());
  auto answer = client.Post(kPath, requestBody("hi").dump(), "application/json");
  ASSERT_TRUE(answer);
  // Each request is answered 502 with the reason in its body, rather than silently falling back to
  // offline answers.
  EXPECT_EQ(answer->status, 502);
  EXPECT_NE(answer->body.find("the saved back end URL"), std::string::npos);
}

}  // namespace
}  // namespace lumeno::proxy
