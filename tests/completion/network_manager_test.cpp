/*
 * Drives NetworkManager against a scripted loopback HTTP server. Each test queues replies, runs a
 * generation on a virtual-time RunLoop, and checks the result, the console lines logged, the
 * virtual time spent in retry pauses and the requests the server received. The Generation and
 * runStream helpers each own a client, a console capture, a loop and a manager. Their callbacks
 * hand results back through the loop's poster so that runUntil can see them. The tests cover
 * retries on network and decoding failures, the lastAnswer and lastFailure records, several
 * choices, streaming with cuts, stalls, stop and secret masking, size and depth bounds, and the
 * shared instance.
 */
#include "completion/network_manager.h"

#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "completion/chat_completion_answers.h"
#include "completion/chat_stream_reader.h"
#include "fakes/scripted_http_server.h"
#include "platform/console.h"
#include "platform/secrets.h"

namespace lumeno::completion {
namespace {

using namespace std::chrono_literals;
using catalogue::ConversationOpenerType;
using lumeno::testing::ScriptedHttpServer;
using lumeno::testing::ScriptedReply;
using platform::Result;
using platform::RunLoop;
using testing::answerSaying;
using testing::answerWithChoices;
using testing::choice;

// The first of two lines logged before each attempt: the sampling for the reply kind. kModelLine,
// the second, is the request body with its members in alphabetical order.
const std::string kParamsLine = "params for reply are temp: 0.4, top_p: 0.8\n";
const std::string kModelLine =
    R"([model-gpt] current = {"frequency_penalty":5,"max_tokens":2048,"messages":[{"content":"Hi","role":"user"}],"model":"gpt-4o","presence_penalty":0,"temperature":0.4,"top_p":0.8})";
// Logged before every retry after a decoding failure, and before the final decoding error.
const std::string kParsingFailed =
    "[error] JSON parsing failed. The response might be invalid or corrupted.";

// One generation against a real loopback server, on a virtual-time main loop that waits for the
// HTTP answers but never for the retry delays.
class Generation {
 public:
  // Members start in declaration order. The loop, the console capture and the client therefore
  // exist before manager_ is built, and the capture sees every line it logs.
  explicit Generation(std::string proxyBase) : manager_(client_, std::move(proxyBase)) {}

  NetworkManager& manager() { return manager_; }

  // Starts one fetch, then spins the loop until the callback's result has been posted back,
  // allowing at most 60 s of loop time.
  Result<std::string> run(std::string prompt = "Hi",
                          ConversationOpenerType kind = ConversationOpenerType::reply,
                          int attemptsLeft = 3) {
    std::optional<Result<std::string>> result;
    const auto started = loop_.now();
    manager_.fetchCompletion(std::move(prompt), kind, attemptsLeft,
                             [&, poster = loop_.poster()](Result<std::string> r) {
                               poster.post([&, r = std::move(r)] { result = r; });
                             });
    // If 60 s pass with no answer, the expectation fails and run returns a "test" error with code
    // 0 instead of an empty optional.
    EXPECT_TRUE(loop_.runUntil([&] { return result.has_value(); }, 60s));
    elapsed_ = loop_.now() - started;
    return result.value_or(platform::fail("test", 0, "no answer"));
  }

  // Virtual time the last run took: only the retry pauses count.
  platform::Duration elapsed() const { return elapsed_; }
  std::vector<std::string> lines() const { return console_.lines(); }

 private:
  RunLoop loop_{RunLoop::Time::virtualTime};
  platform::ConsoleCapture console_;
  net::HttpClient client_;
  NetworkManager manager_;
  platform::Duration elapsed_{};
};

// Each case queues replies and expects a result, the exact console lines, and a retry count. The
// retry count is checked both through elapsed virtual time and through the number of requests.
TEST(NetworkManagerTest, AnswersRetriesAndErrors) {
  // A 200 with an empty body is not JSON, so it counts as a decoding failure and is retried.
  const ScriptedReply empty = ScriptedReply::with(200, "");
  const ScriptedReply hello = ScriptedReply::with(200, answerSaying("Hello there"));
  // A choice with no finish_reason, which the decoder rejects like any body that does not decode.
  const std::string noFinishReason =
      answerWithChoices(R"([{"index":0,"message":{"role":"assistant","content":"x"}}])");
  struct Case {
    std::string name;
    std::vector<ScriptedReply> replies;  // none: nothing listens at all
    Result<std::string> expected;
    std::vector<std::string> lines;  // "{error}" stands for the final error's description
    int retries;
  };
  // Every attempt logs these two lines before it sends.
  const std::vector<std::string> attempt = {kParamsLine, kModelLine};
  auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  // Retry counts for attemptsLeft 3 (run's default): the all-empty case makes four requests, the
  // first and three retries. It logs remaining 3, 2 and 1 before each retry, then the final error.
  // A 500 whose body decodes counts as a success. Empty choices are never retried. A refused
  // connection fails in the curl domain with code 7.
  const Case cases[] = {
      {"success", {hello}, "Hello there", attempt, 0},
      {"two choices: the first is taken",
       {ScriptedReply::with(
           200, answerWithChoices("[" + choice("first") + "," + choice("second", 1) + "]"))},
       "first",
       attempt,
       0},
      {"HTTP 500 with a valid body is a success",
       {ScriptedReply::with(500, answerSaying("still fine"))},
       "still fine",
       attempt,
       0},
      {"real-world answer with nested usage details",
       {ScriptedReply::with(200, testing::kRealWorldAnswer)},
       "\"Is your name Wi-Fi? Because I'm feeling a connection.\" 😄",
       attempt,
       0},
      {"zero-byte body is retried, then succeeds",
       {empty, hello},
       "Hello there",
       join({attempt,
             {kParsingFailed, "Retrying due to JSON parsing error... attempts remaining: 3"},
             attempt}),
       1},
      {"missing finish_reason is retried like any decoding failure",
       {ScriptedReply::with(200, noFinishReason), hello},
       "Hello there",
       join({attempt,
             {kParsingFailed, "Retrying due to JSON parsing error... attempts remaining: 3"},
             attempt}),
       1},
      {"zero-byte body every time ends in the decoder's error",
       {empty, empty, empty, empty},
       platform::fail("decoding", 1, "The data is not valid JSON: {error}"),
       join({attempt,
             {kParsingFailed, "Retrying due to JSON parsing error... attempts remaining: 3"},
             attempt,
             {kParsingFailed, "Retrying due to JSON parsing error... attempts remaining: 2"},
             attempt,
             {kParsingFailed, "Retrying due to JSON parsing error... attempts remaining: 1"},
             attempt,
             {kParsingFailed, "[error] JSON parsing error: {error}"}}),
       3},
      {"empty choices fail at once",
       {ScriptedReply::with(200, answerWithChoices("[]"))},
       std::unexpected(noChoicesError()),
       join({attempt, {"[error] No chat choices available in the response data"}}),
       0},
      {"connection refused",
       {},
       platform::fail("curl", 7, "{error}"),
       join({attempt,
             {"Retrying due to network error... attempts remaining: 3"},
             attempt,
             {"Retrying due to network error... attempts remaining: 2"},
             attempt,
             {"Retrying due to network error... attempts remaining: 1"},
             attempt,
             {"[error] Network error occurred: {error}"}}),
       3},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With no replies no server is started, and base points at an unused loopback port, so every
    // connection is refused.
    std::optional<ScriptedHttpServer> server;
    std::string base = "http://127.0.0.1:" + std::to_string(lumeno::testing::unusedLoopbackPort());
    if (!c.replies.empty()) {
      server.emplace();
      for (const auto& reply : c.replies) server->enqueue(reply);
      base = server->baseUrl();
    }
    Generation generation(base);

    Result<std::string> result = generation.run();

    std::string errorText;
    // The actual error text later replaces "{error}" in the expected pattern and lines, since
    // transport and decoder wording is not fixed by these tests.
    if (!result) errorText = result.error().description;
    if (c.expected) {
      EXPECT_EQ(result, c.expected);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().domain, c.expected.error().domain);
      EXPECT_EQ(result.error().code, c.expected.error().code);
      const std::string& pattern = c.expected.error().description;
      // A trailing "{error}" (seven characters) means only the prefix before it must match. A bare
      // "{error}" also requires the description to be non-empty.
      if (pattern.ends_with("{error}")) {
        EXPECT_TRUE(errorText.starts_with(pattern.substr(0, pattern.size() - 7))) << errorText;
        if (pattern == "{error}") {
          EXPECT_FALSE(errorText.empty());
        }
      } else {
        EXPECT_EQ(errorText, pattern);
      }
    }
    std::vector<std::string> expectedLines = c.lines;
    for (auto& line : expectedLines) {
      // Only the first "{error}" in each expected line is replaced.
      if (auto at = line.find("{error}"); at != std::string::npos) line.replace(at, 7, errorText);
    }
    EXPECT_EQ(generation.lines(), expectedLines);
    // Virtual time advances only over retry pauses. Three retries should therefore take exactly
    // three times kCompletionRetryDelay, and a first-try success takes zero.
    EXPECT_EQ(generation.elapsed(), c.retries * kCompletionRetryDelay);
    if (server) {
      // One request per attempt: the first plus each retry.
      EXPECT_EQ(server->requests().size(), static_cast<std::size_t>(c.retries + 1));
    }
  }
}

// lastAnswer holds the model named by the answer itself and a count that rises with each success.
// A failed run leaves both as they were.
TEST(NetworkManagerTest, TheLastAnswerNamesTheModelThatWroteIt) {
  ScriptedHttpServer server;
  // A decodable answer whose model member differs from the one the request asked for.
  const std::string byAnother = std::string(R"({"id":"c2","object":"chat.completion","created":1,)")
                                    .append(R"("model":"llama-3-8b","usage":{},"choices":[)")
                                    .append(choice("Hey"))
                                    .append("]}");
  server.enqueue(ScriptedReply::with(200, answerSaying("Hello there")));
  server.enqueue(ScriptedReply::with(200, byAnother));
  server.enqueue(ScriptedReply::with(200, "not an answer"));
  Generation generation(server.baseUrl());
  // Before any run, lastAnswer is a default-constructed AnswerSource.
  EXPECT_EQ(generation.manager().lastAnswer(), NetworkManager::AnswerSource{}) << "none yet";

  ASSERT_TRUE(generation.run());
  EXPECT_EQ(generation.manager().lastAnswer(), (NetworkManager::AnswerSource{"gpt-4o", 1}));
  // Whatever the request asked for, the answer says who wrote it.
  ASSERT_TRUE(generation.run());
  EXPECT_EQ(generation.manager().lastAnswer(), (NetworkManager::AnswerSource{"llama-3-8b", 2}));
  // attemptsLeft 0 means the body that does not decode fails with no retry.
  ASSERT_FALSE(generation.run("Hi", ConversationOpenerType::reply, 0));
  EXPECT_EQ(generation.manager().lastAnswer(), (NetworkManager::AnswerSource{"llama-3-8b", 2}))
      << "a failed answer changes nothing";
}

// A failed generation tells why, in the server's words when it gave some, until an answer comes.
TEST(NetworkManagerTest, TheLastFailureNamesItsStatusAndTheServersWords) {
  ScriptedHttpServer server;
  // For a JSON error body, the text at error.message becomes the failure's message.
  server.enqueue(ScriptedReply::with(401, R"({"error":{"message":"Incorrect API key"}})"));
  server.enqueue(ScriptedReply::with(200, R"({"id":"c1"})"));
  server.enqueue(ScriptedReply::with(502, "Bad gateway\n", "text/html"));
  server.enqueue(ScriptedReply::with(200, answerSaying("Hello")));
  Generation generation(server.baseUrl());
  EXPECT_EQ(generation.manager().lastFailure(), NetworkManager::FailureSource{}) << "none yet";

  ASSERT_FALSE(generation.run("Hi", ConversationOpenerType::reply, 0));
  // Fields in order: status 401, the server's message, failure count 1, and isFailing set.
  EXPECT_EQ(generation.manager().lastFailure(),
            (NetworkManager::FailureSource{401, "Incorrect API key", 1, true}));
  // Another back end is chosen: it is not failing, and what failed before is kept.
  generation.manager().forgetFailing();
  EXPECT_EQ(generation.manager().lastFailure(),
            (NetworkManager::FailureSource{401, "Incorrect API key", 1, false}));
  // A body that is no completion under 200: the decoder's words, as nothing else says more.
  ASSERT_FALSE(generation.run("Hi", ConversationOpenerType::reply, 0));
  // Under 200 the body holding only "id" does not decode, and the recorded message is the
  // decoder's description, which mentions "object".
  const auto undecoded = generation.manager().lastFailure();
  EXPECT_TRUE(undecoded.isFailing);
  EXPECT_EQ(undecoded.status, 200);
  EXPECT_NE(undecoded.message.find("\"object\""), std::string::npos) << undecoded.message;
  ASSERT_FALSE(generation.run("Hi", ConversationOpenerType::reply, 0));
  // A text/html body has no error member, so its own text is used without the trailing newline.
  // This is the third failure, so the count reads 3.
  EXPECT_EQ(generation.manager().lastFailure(),
            (NetworkManager::FailureSource{502, "Bad gateway", 3, true}));
  // A success clears isFailing but keeps the last status, message and count.
  ASSERT_TRUE(generation.run("Hi", ConversationOpenerType::reply, 0));
  EXPECT_EQ(generation.manager().lastFailure(),
            (NetworkManager::FailureSource{502, "Bad gateway", 3, false}))
      << "an answer ends the failing, and the count stays";
}

// The proxy's 502 for an AI server it could not reach is told as that, in the transport's words;
// another 502 that looks alike (no code, another code) is not.
TEST(NetworkManagerTest, AnUnreachableAIServerBehindTheProxyIsToldAsSuch) {
  struct Case {
    const char* body;
    NetworkManager::FailureSource failure;
  };
  // Only the first body, with code upstream_unreachable, has its message reduced to the text after
  // "could not be reached: " and the fifth field set. The same message with no code, or a 502 with
  // another code, keeps its whole message and leaves that field false.
  const Case cases[] = {
      {R"({"error":{"message":"The upstream server could not be reached: Failed to connect to )"
       R"(127.0.0.1 port 9","type":"upstream_error","code":"upstream_unreachable"}})",
       {502, "Failed to connect to 127.0.0.1 port 9", 1, true, true}},
      {R"({"error":{"message":"The upstream server could not be reached: timed out",)"
       R"("type":"upstream_error"}})",
       {502, "The upstream server could not be reached: timed out", 1, true, false}},
      {R"({"error":{"message":"Bad gateway","code":"model_not_found"}})",
       {502, "Bad gateway", 1, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ScriptedHttpServer server;
    server.enqueue(ScriptedReply::with(502, c.body));
    Generation generation(server.baseUrl());
    ASSERT_FALSE(generation.run("Hi", ConversationOpenerType::reply, 0));
    EXPECT_EQ(generation.manager().lastFailure(), c.failure);
  }
}

// A generation sent before another back end was chosen fails for the one before: it raises no
// warning about the one chosen now.
TEST(NetworkManagerTest, AFailureOfTheBackEndBeforeIsNotTold) {
  ScriptedHttpServer server;
  // The second argument queues the 500 reply twice: once for the first attempt and once for its
  // single retry.
  server.enqueue(ScriptedReply::with(500, "oops"), 2);
  Generation generation(server.baseUrl());
  // Chosen while the first attempt waits to be tried again.
  auto chosen = RunLoop::current()->postDelayed(kCompletionRetryDelay / 2,
                                                [&] { generation.manager().forgetFailing(); });
  ASSERT_FALSE(generation.run("Hi", ConversationOpenerType::reply, 1));
  // The generation was started before forgetFailing, so its final failure is not recorded and
  // lastFailure stays default.
  EXPECT_EQ(generation.manager().lastFailure(), NetworkManager::FailureSource{});

  server.enqueue(ScriptedReply::with(500, "oops"));
  // This generation starts after forgetFailing, so its failure is recorded.
  ASSERT_FALSE(generation.run("Hi", ConversationOpenerType::reply, 0));
  EXPECT_TRUE(generation.manager().lastFailure().isFailing) << "one sent after it is told";
}

// Retries that mend the failure leave none behind; an unreachable proxy has no status.
TEST(NetworkManagerTest, OnlyAGenerationThatFailsForGoodIsAFailure) {
  ScriptedHttpServer server;
  server.enqueue(ScriptedReply::with(500, "oops"));
  server.enqueue(ScriptedReply::with(200, answerSaying("Hello")));
  Generation generation(server.baseUrl());
  // A 500 mended by a retry is no failure: failureCount stays 0.
  ASSERT_TRUE(generation.run("Hi", ConversationOpenerType::reply, 3));
  EXPECT_EQ(generation.manager().lastFailure().failureCount, 0u);

  Generation unreachable("http://127.0.0.1:" +
                         std::to_string(lumeno::testing::unusedLoopbackPort()));
  // With no proxy listening there is no HTTP status, so status is 0 and the message comes from the
  // transport.
  ASSERT_FALSE(unreachable.run("Hi", ConversationOpenerType::reply, 0));
  const auto failure = unreachable.manager().lastFailure();
  EXPECT_EQ(failure.status, 0);
  EXPECT_FALSE(failure.message.empty());
  EXPECT_TRUE(failure.isFailing);
}

TEST(NetworkManagerTest, RequestArrivesAsSentWithPromptIntact) {
  ScriptedHttpServer server;
  server.enqueue(ScriptedReply::with(200, answerSaying("ok")));
  Generation generation(server.baseUrl());
  // Quotes, a backslash, CR LF, a tab, an emoji joined with zero-width joiners and a dash: the
  // content must survive JSON encoding byte for byte.
  const std::string prompt =
      "She wrote: \"you're \\late\"\r\nthen\tleft 😅👩‍❤️‍👨 — ok?\n";

  EXPECT_EQ(generation.run(prompt, ConversationOpenerType::gameBasedEmoji), "ok");

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  // The path comes from the manager's endpoint, which this base URL prefixes.
  EXPECT_EQ(request.path, "/composer/lumproxy.php");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.header("Authorization"), "");
  EXPECT_EQ(request.body.find('\n'), std::string::npos);  // compact
  const auto body = nlohmann::json::parse(request.body);
  EXPECT_EQ(body.size(), 7u);
  // Decoding the sent body must give back exactly the prompt's bytes.
  EXPECT_EQ(body["messages"][0]["content"].get<std::string>(), prompt);
  EXPECT_EQ(body["messages"][0]["role"], "user");
  // gameBasedEmoji uses temperature 0.2 and top_p 0.5 from the sampling table.
  EXPECT_EQ(body["temperature"].get<float>(), 0.2f);
  EXPECT_EQ(body["top_p"].get<float>(), 0.5f);
  EXPECT_TRUE(body["frequency_penalty"].is_number_integer());
  EXPECT_EQ(body["frequency_penalty"], 5);
  EXPECT_TRUE(body["presence_penalty"].is_number_integer());
  EXPECT_EQ(body["presence_penalty"], 0);
  // The first logged line names the kind and its sampling, as kParamsLine does for reply.
  EXPECT_EQ(generation.lines().front(), "params for gameBasedEmoji are temp: 0.2, top_p: 0.5\n");
}

// Three choices asked for from `base`, on a virtual-time loop.
std::optional<Result<NetworkManager::Choices>> fetchThreeChoices(const std::string& base) {
  net::HttpClient client;
  NetworkManager manager(client, base);
  RunLoop loop(RunLoop::Time::virtualTime);
  std::optional<Result<NetworkManager::Choices>> result;
  manager.fetchCompletions("Hi", ConversationOpenerType::reply, 3, 3,
                           [&, poster = loop.poster()](Result<NetworkManager::Choices> r) {
                             poster.post([&, r = std::move(r)] { result = r; });
                           });
  EXPECT_TRUE(loop.runUntil([&] { return result.has_value(); }, 60s));
  return result;
}

TEST(NetworkManagerTest, SeveralChoicesAreAskedForAndAllComeBackInOrder) {
  ScriptedHttpServer server;
  const auto choice = [](const std::string& text, int index) {
    return R"({"index":)" + std::to_string(index) +
           R"(,"message":{"role":"assistant","content":")" + text + R"("},"finish_reason":"stop"})";
  };
  // The first reply does not decode, so the answer comes from a retry, which must again ask for n
  // 3.
  server.enqueue(ScriptedReply::with(200, "not json"));
  server.enqueue(
      ScriptedReply::with(200, answerWithChoices("[" + choice("one", 0) + "," + choice("two", 1) +
                                                 "," + choice("three", 2) + "]")));
  const auto result = fetchThreeChoices(server.baseUrl());
  ASSERT_TRUE(result);
  // Choices come back ordered by their index, first to last.
  EXPECT_EQ(*result, (NetworkManager::Choices{"one", "two", "three"}));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u) << "the retry asks for as many choices";
  for (const auto& request : requests) {
    EXPECT_EQ(nlohmann::json::parse(request.body)["n"], 3);
  }
}

TEST(NetworkManagerTest, SilentServerTimesOutAndIsRetried) {
  ScriptedHttpServer server;
  // A hanging reply never answers. The 200 ms time-out set below turns it into a network error,
  // which is retried.
  server.enqueue(ScriptedReply::hanging());
  server.enqueue(ScriptedReply::with(200, answerSaying("late but fine")));
  Generation generation(server.baseUrl());
  generation.manager().setTimeouts(200ms);

  // attemptsLeft 1 allows exactly one retry, enough for the second queued reply.
  EXPECT_EQ(generation.run("Hi", ConversationOpenerType::reply, 1), "late but fine");

  const auto lines = generation.lines();
  // Five lines: two for each attempt, with the retry notice between them at index 2.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], "Retrying due to network error... attempts remaining: 1");
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(NetworkManagerTest, UnwritablePromptFailsAtOnceWithoutRequest) {
  ScriptedHttpServer server;
  Generation generation(server.baseUrl());
  std::optional<Result<std::string>> result;
  // Invalid UTF-8 cannot be written as JSON, so the callback runs before fetchCompletion returns,
  // without the loop, and no request is sent.
  generation.manager().fetchCompletion("bad \xFF byte", ConversationOpenerType::joke, 3,
                                       [&](Result<std::string> r) { result = r; });
  ASSERT_TRUE(result);  // before fetchCompletion returned, on this thread
  ASSERT_FALSE(*result);
  EXPECT_EQ(result->error(), completion::invalidTextError());
  EXPECT_EQ(result->error().description, "The text could not be sent: it is not valid UTF-8.");
  EXPECT_EQ(generation.lines().size(), 2u);
  EXPECT_TRUE(server.requests().empty());
}

TEST(NetworkManagerTest, MissingBodyOrResponseIsInvalidAndNotRetried) {
  net::HttpClient client;
  // Built without a base URL. handleCompletionResponse is called directly, so nothing is sent.
  NetworkManager manager(client);
  RunLoop loop(RunLoop::Time::virtualTime);
  platform::ConsoleCapture console;
  // One reply has a response but no body, the other a body but no response. Both must give
  // invalidResponseError with no retry.
  net::HttpReply noBody;
  noBody.response = net::HttpResponse{200, {}};
  net::HttpReply noResponse;
  noResponse.body = answerSaying("x");

  for (auto& reply : {noBody, noResponse}) {
    std::optional<Result<NetworkManager::Choices>> result;
    manager.handleCompletionResponse(reply,
                                     {"Hi", ConversationOpenerType::reply, 3,
                                      [&](Result<NetworkManager::Choices> r) { result = r; }},
                                     loop.poster());
    EXPECT_EQ(result, Result<NetworkManager::Choices>(std::unexpected(invalidResponseError())));
  }
  // Ten seconds of virtual time would run any scheduled retry. The log must still show only the
  // two error lines, one per reply.
  loop.advanceBy(10s);
  EXPECT_EQ(
      console.lines(),
      std::vector<std::string>(
          2, "[error] Unable to process response. The response might be missing or invalid."));
}

TEST(NetworkManagerTest, WithoutARunLoopTheFirstFailureIsFinal) {
  net::HttpClient client;
  NetworkManager manager(
      client, "http://127.0.0.1:" + std::to_string(lumeno::testing::unusedLoopbackPort()));
  platform::ConsoleCapture console;
  std::promise<Result<std::string>> promise;
  // fetchCompletion is called on a thread with no RunLoop, so no retry can be scheduled and the
  // first network error is final. The future then waits up to 30 s of real time for the callback.
  std::thread([&] {
    manager.fetchCompletion("Hi", ConversationOpenerType::reply, 3,
                            [&](Result<std::string> r) { promise.set_value(r); });
  }).join();
  auto future = promise.get_future();
  ASSERT_EQ(future.wait_for(30s), std::future_status::ready);
  auto result = future.get();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().domain, "curl");
  EXPECT_TRUE(console.lines().back().starts_with("[error] Network error occurred: "));
}

TEST(NetworkManagerTest, AnswersThatWouldCostFarMoreThanTheirTextFail) {
  // Nested far deeper than any answer (inside a member nobody reads), and a body past the bound.
  const std::string deep = R"({"extra":)" + std::string(100000, '[') + std::string(100000, ']') +
                           "," + answerSaying("hidden").substr(1);
  // Padding of kMaxAnswerBytes bytes alone already pushes the body past the bound, so the
  // transport stops reading before any decoding happens.
  const std::string huge = R"({"padding":")" + std::string(kMaxAnswerBytes, 'x') + R"(",)" +
                           answerSaying("hidden").substr(1);
  struct Case {
    std::string name;
    std::string body;
    std::string domain;
    std::string description;
  };
  const Case cases[] = {
      {"too deep", deep, "decoding",
       "The data is not valid JSON: The document nests deeper than 64 levels."},
      {"too large", huge, "curl",
       "The response is longer than " + std::to_string(kMaxAnswerBytes) + " bytes."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHttpServer server;
    server.enqueue(ScriptedReply::with(200, c.body));
    Generation generation(server.baseUrl());
    auto result = generation.run("Hi", ConversationOpenerType::reply, 0);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().domain, c.domain);
    EXPECT_EQ(result.error().description, c.description);
  }
}

TEST(NetworkManagerTest, KeepsOnlyTheChoicesAskedFor) {
  std::string choices = "[";
  // A thousand choices come back, but only the three asked for are kept, in index order.
  for (int i = 0; i < 1000; ++i) {
    if (i > 0) choices += ",";
    choices += choice(std::string("c").append(std::to_string(i)), i);
  }
  ScriptedHttpServer server;
  server.enqueue(ScriptedReply::with(200, answerWithChoices(choices + "]")));
  const auto result = fetchThreeChoices(server.baseUrl());
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, (NetworkManager::Choices{"c0", "c1", "c2"}));
}

// "data: " events of a chat-completions stream.
std::string deltaEvent(const std::string& content, int index = 0) {
  // One server-sent event: a chunk with a single choice at index, its content escaped by dump, and
  // a blank line ending the event.
  return R"(data: {"id":"s1","object":"chat.completion.chunk","created":1,"model":"m",)"
         R"("choices":[{"index":)" +
         std::to_string(index) + R"(,"delta":{"content":)" + nlohmann::json(content).dump() +
         R"(},"finish_reason":null}]})" + "\n\n";
}
// The event that ends the stream.
const std::string kDone = "data: [DONE]\n\n";
// Same as kModelLine but with "stream":true, which falls between presence_penalty and temperature
// in alphabetical order.
const std::string kStreamModelLine =
    R"([model-gpt] current = {"frequency_penalty":5,"max_tokens":2048,"messages":[{"content":"Hi","role":"user"}],"model":"gpt-4o","presence_penalty":0,"stream":true,"temperature":0.4,"top_p":0.8})";

// One streamed generation: the pieces as they came (with when), and the outcome.
struct StreamRun {
  struct Piece {
    std::size_t choice;
    std::string text;
    // Stamped with the real steady clock, not loop time, so the gaps between pieces show when they
    // really arrived.
    std::chrono::steady_clock::time_point at;
  };
  std::vector<Piece> pieces;
  // Stays this "test" failure if the loop gives up before any result.
  Result<NetworkManager::Choices> result = platform::fail("test", 0, "no answer");
  std::vector<std::string> lines;
  platform::Duration elapsed{};
  NetworkManager::AnswerSource source;  // the manager's last answer afterwards

  std::string text() const {
    std::string all;
    // Joins only choice 0's pieces; other choices' pieces are skipped.
    for (const auto& piece : pieces) all += piece.choice == 0 ? piece.text : "";
    return all;
  }
};

// onPiece runs after each piece is recorded, with the stream handle and the number of pieces so
// far, which lets a test call stop at a chosen point.
StreamRun runStream(const std::string& base, int attemptsLeft = 3, int choiceCount = 1,
                    std::chrono::milliseconds timeout = 60s,
                    std::function<void(const CompletionStream&, std::size_t pieces)> onPiece = {}) {
  RunLoop loop(RunLoop::Time::virtualTime);
  platform::ConsoleCapture console;
  net::HttpClient client;
  NetworkManager manager(client, base);
  manager.setTimeouts(timeout);
  StreamRun run;
  // pieces is filled under this lock, since the piece callback need not run on the loop's thread.
  std::mutex mutex;
  std::optional<Result<NetworkManager::Choices>> result;
  CompletionStream stream;
  // stream is assigned from the call so that the piece callback, which holds it by reference, can
  // hand it to onPiece.
  stream = manager.streamCompletions(
      "Hi", ConversationOpenerType::reply, attemptsLeft, choiceCount,
      [&](std::size_t choice, std::string_view text) {
        std::size_t count = 0;
        {
          std::lock_guard lock(mutex);
          run.pieces.push_back({choice, std::string(text), std::chrono::steady_clock::now()});
          count = run.pieces.size();
        }
        if (onPiece) onPiece(stream, count);
      },
      [&, poster = loop.poster()](Result<NetworkManager::Choices> r) {
        poster.post([&, r = std::move(r)] { result = r; });
      });
  const auto started = loop.now();
  EXPECT_TRUE(loop.runUntil([&] { return result.has_value(); }, 60s));
  run.elapsed = loop.now() - started;
  if (result) run.result = *result;
  run.lines = console.lines();
  // Read after the run, so it shows the answer that ended it, if any.
  run.source = manager.lastAnswer();
  return run;
}

TEST(NetworkManagerTest, StreamedWordsArriveAsTheyAreWritten) {
  ScriptedHttpServer server;
  server.enqueue(ScriptedReply::streamed(
      {deltaEvent("Roses "), deltaEvent("are "), deltaEvent("red"), kDone}, 150ms));

  const StreamRun run = runStream(server.baseUrl());

  EXPECT_EQ(run.result, (NetworkManager::Choices{"Roses are red"}));
  ASSERT_EQ(run.pieces.size(), 3u);
  EXPECT_EQ(run.text(), "Roses are red");
  // Not held back until the end: the pieces came about as far apart as the server wrote them.
  EXPECT_GE(run.pieces[2].at - run.pieces[0].at, 250ms);
  const auto body = nlohmann::json::parse(server.requests().at(0).body);
  EXPECT_EQ(body["stream"], true);
  // Streaming adds "stream" to the seven members of a plain request.
  EXPECT_EQ(body.size(), 8u);
  EXPECT_EQ(run.lines.at(1), kStreamModelLine);
  // The model named in the events, not the one requested, becomes the last answer's model.
  EXPECT_EQ(run.source, (NetworkManager::AnswerSource{"m", 1})) << "the model the events name";
}

TEST(NetworkManagerTest, StreamOutcomes) {
  // isCutAfterPieces closes the connection after these pieces, without the end marker.
  ScriptedReply cut = ScriptedReply::streamed({deltaEvent("Half "), deltaEvent("a po")});
  cut.isCutAfterPieces = true;
  // Only a comment line is sent before the cut, so no word has been handed over yet.
  ScriptedReply cutEarly = ScriptedReply::streamed({": keep-alive\n\n"});
  cutEarly.isCutAfterPieces = true;
  const ScriptedReply good = ScriptedReply::streamed({deltaEvent("Hi "), deltaEvent("you"), kDone});
  struct Case {
    std::string name;
    std::vector<ScriptedReply> replies;
    std::string pieces;                           // the first choice's text handed over
    std::optional<std::string> answer;            // none: a failure
    std::string failure;                          // its description, for a failure
    std::vector<std::string> linesAfterAttempts;  // after the attempts' own two lines each
    int retries;
    std::chrono::milliseconds timeout = 60s;
  };
  // Once a word has reached the caller a failure is final and not retried, since retrying would
  // repeat text already shown. A cut or bad event before any word is retried like a plain failure.
  // The stall time-out bounds each pause between events, not the whole stream: six events 200 ms
  // apart pass a 500 ms time-out.
  const Case cases[] = {
      {"a whole stream", {good}, "Hi you", "Hi you", "", {}, 0},
      {"cut mid-way: what came stays, and the failure is final",
       {cut, good},
       "Half a po",
       std::nullopt,
       "{curl 18}",  // libcurl's partial file: the transport error, unchanged
       {"[error] Network error occurred: {curl}"},
       0},
      {"cut before any word: retried as a lost connection",
       {cutEarly, good},
       "Hi you",
       "Hi you",
       "",
       {"Retrying due to network error... attempts remaining: 3"},
       1},
      {"[DONE] without content",
       {ScriptedReply::streamed({kDone})},
       "",
       std::nullopt,
       "No choices in response",
       {"[error] No chat choices available in the response data"},
       0},
      {"a server that answers with one JSON body",
       {ScriptedReply::with(200, answerSaying("whole"))},
       "",
       "whole",
       "",
       {},
       0},
      {"an event larger than the limit after a word",
       {ScriptedReply::streamed(
           {deltaEvent("Hey "), deltaEvent(std::string(kMaxStreamEventBytes, 'x'))})},
       "Hey ",
       std::nullopt,
       "An event of the answer is larger than " + std::to_string(kMaxStreamEventBytes) + " bytes.",
       {kParsingFailed, "[error] JSON parsing error: An event of the answer is larger than " +
                            std::to_string(kMaxStreamEventBytes) + " bytes."},
       0},
      {"a bad first event is retried like an answer that does not decode",
       {ScriptedReply::streamed({"data: {oops\n\n"}), good},
       "Hi you",
       "Hi you",
       "",
       {kParsingFailed, "Retrying due to JSON parsing error... attempts remaining: 3"},
       1},
      {"a stream that keeps coming for longer than the stall time-out",
       {ScriptedReply::streamed(
           {deltaEvent("One"), deltaEvent(" two"), deltaEvent(" three"), deltaEvent(" four"),
            deltaEvent(" five"), deltaEvent(" six"), kDone},
           200ms)},
       "One two three four five six",
       "One two three four five six",
       "",
       {},
       0,
       500ms},
      {"a stream that stalls past the time-out",
       {[] {
         ScriptedReply stalled = ScriptedReply::streamed({deltaEvent("Wait")});
         // A last piece sent only after 10 s, far past the 500 ms time-out, so the transport times
         // out after "Wait".
         stalled.pieces.emplace_back(10s, kDone);
         return stalled;
       }()},
       "Wait",
       std::nullopt,
       "{curl 28}",  // libcurl's time-out
       {"[error] Network error occurred: {curl}"},
       0,
       500ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHttpServer server;
    for (const auto& reply : c.replies) server.enqueue(reply);

    const StreamRun run = runStream(server.baseUrl(), 3, 1, c.timeout);

    EXPECT_EQ(run.text(), c.pieces);
    std::string failure;
    if (c.answer) {
      EXPECT_EQ(run.result, (NetworkManager::Choices{*c.answer}));
    } else {
      ASSERT_FALSE(run.result);
      failure = run.result.error().description;
      // "{curl N}" stands for the curl domain with code N. substr(6) leaves "N}", so "{curl 28}"
      // is compared with the code 28 followed by "}".
      if (c.failure.starts_with("{curl ")) {
        EXPECT_EQ(run.result.error().domain, "curl");
        EXPECT_EQ(std::to_string(run.result.error().code) + "}", c.failure.substr(6));
      } else {
        EXPECT_EQ(failure, c.failure);
      }
    }
    std::vector<std::string> expected;
    // Each attempt logs its two lines. With retries, the case's extra lines come between the first
    // attempt and the retry.
    for (int i = 0; i <= c.retries; ++i) {
      expected.push_back(kParamsLine);
      expected.push_back(kStreamModelLine);
      if (i == 0 && c.retries > 0) {
        expected.insert(expected.end(), c.linesAfterAttempts.begin(), c.linesAfterAttempts.end());
      }
    }
    // With no retry the extra lines come last, and "{curl}" (six characters) becomes the failure's
    // actual description.
    if (c.retries == 0) {
      for (std::string line : c.linesAfterAttempts) {
        if (auto at = line.find("{curl}"); at != std::string::npos) line.replace(at, 6, failure);
        expected.push_back(line);
      }
    }
    EXPECT_EQ(run.lines, expected);
    // Each retry adds one kCompletionRetryDelay of virtual time and one request.
    EXPECT_EQ(run.elapsed, c.retries * kCompletionRetryDelay);
    EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(c.retries + 1));
  }
}

TEST(NetworkManagerTest, StreamedChoicesEachGetTheirText) {
  ScriptedHttpServer server;
  // Two events can arrive in one write. The index 7 delta lies outside the two choices asked for
  // and is dropped, leaving three pieces: "A", "B" and "a".
  server.enqueue(ScriptedReply::streamed(
      {deltaEvent("A", 0) + deltaEvent("B", 1), deltaEvent("a", 0) + deltaEvent("Z", 7), kDone}));
  const StreamRun run = runStream(server.baseUrl(), 3, 2);
  EXPECT_EQ(run.result, (NetworkManager::Choices{"Aa", "B"}));
  EXPECT_EQ(run.pieces.size(), 3u);
  EXPECT_EQ(nlohmann::json::parse(server.requests().at(0).body)["n"], 2);
}

TEST(NetworkManagerTest, StopEndsTheStreamAndKeepsWhatCame) {
  ScriptedHttpServer server;
  std::vector<std::string> events;
  for (int i = 0; i < 50; ++i)
    events.push_back(deltaEvent(std::string("w").append(std::to_string(i)).append(" ")));
  events.push_back(kDone);
  // Fifty events 100 ms apart make a stream of about 5 s.
  server.enqueue(ScriptedReply::streamed(events, 100ms));

  const auto started = std::chrono::steady_clock::now();
  const StreamRun run = runStream(server.baseUrl(), 3, 1, 60s,
                                  [](const CompletionStream& stream, std::size_t pieces) {
                                    // Stopping after the second piece must end the run at once
                                    // with requestCancelledError and keep the words already given.
                                    if (pieces == 2) stream.stop();
                                  });

  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error(), net::requestCancelledError());
  EXPECT_EQ(run.text(), "w0 w1 ");
  // Ended at the stop, not after the 5 s the whole stream takes; and nothing was retried.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  // Two lines mean a single attempt: a stop is never retried.
  EXPECT_EQ(run.lines.size(), 2u);
  EXPECT_EQ(server.requests().size(), 1u);
}

// An upstream that echoes the key in pieces of six: no piece handed over, nor the text they make
// so far, holds two bytes of it in a row, and the answer ends masked; so does a stream cut after
// part of the key, and a whole answer. The key's bytes appear in no other test's texts.
TEST(NetworkManagerTest, AnEchoedKeyShowsNoPieceOfItselfWhileItStreams) {
  const std::string key = "~^|{}~#^|{}~#^|{}~#^|{}~#^|";
  // Registering the key as a secret makes the manager mask it in answers and streamed pieces.
  platform::addSecret(key);
  // True when the text holds any two consecutive bytes of the key.
  const auto holdsPieceOfKey = [&](std::string_view text) {
    for (std::size_t at = 0; at + 2 <= key.size(); ++at) {
      if (text.find(key.substr(at, 2)) != std::string_view::npos) return true;
    }
    return false;
  };
  std::vector<std::string> echo = {deltaEvent("Sent with Bearer ")};
  // After a leading event, the 27-byte key is echoed in events of six bytes: 6, 6, 6, 6 and 3.
  for (std::size_t at = 0; at < key.size(); at += 6) echo.push_back(deltaEvent(key.substr(at, 6)));
  // The cut stream keeps the leading event and the first three six-byte pieces of the key, 18
  // bytes.
  std::vector<std::string> cutEcho(echo.begin(), echo.begin() + 4);
  echo.push_back(deltaEvent(" today"));
  echo.push_back(kDone);
  ScriptedReply cut = ScriptedReply::streamed(cutEcho);
  cut.isCutAfterPieces = true;

  ScriptedHttpServer server;
  server.enqueue(ScriptedReply::streamed(echo, 20ms));
  const StreamRun run = runStream(server.baseUrl());
  std::string shown;
  for (const auto& piece : run.pieces) {
    shown += piece.text;
    // Every prefix of what was shown is checked, so a partial key cannot show even while more of
    // it might still follow.
    EXPECT_FALSE(holdsPieceOfKey(shown)) << shown;
  }
  // The key is shown as four bullets in place of its bytes.
  EXPECT_EQ(shown, "Sent with Bearer •••• today");
  EXPECT_EQ(run.result, (NetworkManager::Choices{shown}));

  server.enqueue(cut);
  const StreamRun cutRun = runStream(server.baseUrl());
  EXPECT_FALSE(cutRun.result);
  EXPECT_EQ(cutRun.text(), "Sent with Bearer ••••")
      << "what had come of the key, masked at the end";

  // A whole JSON answer, not streamed, is masked the same way.
  server.enqueue(ScriptedReply::with(200, answerSaying("Sent with Bearer " + key)));
  const StreamRun whole = runStream(server.baseUrl());
  EXPECT_EQ(whole.result, (NetworkManager::Choices{"Sent with Bearer ••••"}));
}

TEST(NetworkManagerTest, SharedInstanceIsCreatedOnceUnderConcurrentFirstUse) {
  std::vector<NetworkManager*> seen(8);
  std::vector<std::thread> threads;
  // Eight threads call shared() at once for the first time, and all must get the same instance.
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = &NetworkManager::shared(); });
  for (auto& thread : threads) thread.join();
  for (auto* manager : seen) EXPECT_EQ(manager, seen.front());
  EXPECT_TRUE(seen.front()->endpoint().ends_with("/composer/lumproxy.php"));
}

}  // namespace
}  // namespace lumeno::completion
