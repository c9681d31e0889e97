#include "net/http_client.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>

#include "fakes/raw_http_server.h"
#include "fakes/scoped_environment.h"
#include "fakes/scripted_http_server.h"

namespace lumeno::net {
namespace {

using namespace std::chrono_literals;
using lumeno::testing::RawHttpServer;
using lumeno::testing::ScriptedHttpServer;
using lumeno::testing::ScriptedReply;

HttpRequest requestTo(std::string url) {
  HttpRequest request;
  request.url = std::move(url);
  return request;
}

// Starts `request` and waits (bounded) for its one reply.
HttpReply fetch(HttpClient& client, HttpRequest request) {
  std::promise<HttpReply> promise;
  auto future = promise.get_future();
  client.start(std::move(request),
               [&promise](HttpReply reply) { promise.set_value(std::move(reply)); });
  EXPECT_EQ(future.wait_for(30s), std::future_status::ready);
  return future.get();
}

TEST(HttpClientTest, GetReturnsStatusHeadersAndBody) {
  ScriptedHttpServer server;
  server.enqueue(ScriptedReply::with(404, "nothing here", "text/plain"));
  HttpClient client;

  HttpReply reply = fetch(client, requestTo(server.baseUrl() + "/missing?q=1"));

  ASSERT_FALSE(reply.error) << *reply.error;
  ASSERT_TRUE(reply.response);
  EXPECT_EQ(reply.response->status, 404);
  EXPECT_EQ(reply.response->headers.value("CONTENT-TYPE"), "text/plain");
  EXPECT_EQ(reply.body, "nothing here");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].method, "GET");
  EXPECT_EQ(server.requests()[0].path, "/missing");
}

TEST(HttpClientTest, PostSendsBodyBytesAndHeadersUnchanged) {
  ScriptedHttpServer server;
  server.enqueue(ScriptedReply::with(200, ""));
  HttpClient client;
  const std::string body("{\"a\":\"\xF0\x9F\x98\x80\"}\0tail", 18);
  HttpRequest request = requestTo(server.baseUrl() + "/upload");
  request.method = "POST";
  request.body = body;
  request.headers.add("Content-Type", "application/json");

  HttpReply reply = fetch(client, std::move(request));

  ASSERT_FALSE(reply.error) << *reply.error;
  EXPECT_EQ(reply.body, "");  // present although empty
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& received = requests[0];
  EXPECT_EQ(received.method, "POST");
  EXPECT_EQ(received.body, body);
  EXPECT_EQ(received.header("Content-Type"), "application/json");
  EXPECT_EQ(received.header("Expect"), "");
}

// A kept-alive connection carries the next request, also when the process's client is reached
// through separate calls of shared() on other threads: all its users share its connections.
TEST(HttpClientTest, ConnectionIsReusedForTheNextRequest) {
  HttpClient own;
  struct Case {
    const char* name;
    std::function<HttpClient&()> client;
  };
  const Case cases[] = {{"own client", [&]() -> HttpClient& { return own; }},
                        {"shared client", &HttpClient::shared}};
  for (const auto& c : cases) {
    ScriptedHttpServer server(ScriptedHttpServer::Connections::keepAlive);
    server.enqueue(ScriptedReply::with(200, "one"));
    server.enqueue(ScriptedReply::with(200, "two"));

    EXPECT_EQ(fetch(c.client(), requestTo(server.baseUrl() + "/a")).body, "one") << c.name;
    std::thread([&] {
      EXPECT_EQ(fetch(c.client(), requestTo(server.baseUrl() + "/b")).body, "two") << c.name;
    }).join();

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u) << c.name;
    EXPECT_EQ(requests[0].remotePort, requests[1].remotePort) << c.name;
    // Closes the kept connection, which would otherwise hold up the server's shutdown.
    HttpRequest last = requestTo(server.baseUrl() + "/c");
    last.headers.add("Connection", "close");
    fetch(c.client(), std::move(last));
  }
}

TEST(HttpClientTest, CallbackRunsOnTheWorkerThread) {
  ScriptedHttpServer server;
  server.enqueue(ScriptedReply::with(200, "x"));
  HttpClient client;
  std::promise<std::thread::id> promise;
  client.start(requestTo(server.baseUrl()),
               [&](HttpReply) { promise.set_value(std::this_thread::get_id()); });
  auto future = promise.get_future();
  ASSERT_EQ(future.wait_for(30s), std::future_status::ready);
  EXPECT_NE(future.get(), std::this_thread::get_id());
}

TEST(HttpClientTest, UrlPolicy) {
  struct Case {
    std::string url;
    bool isAllowed;
  };
  const Case cases[] = {
      {"https://api.example.com/composer/lumproxy.php", true},
      {"https://api.example.com:8443", true},
      {"http://127.0.0.1:8080/x", true},
      {"http://127.45.6.7/", true},
      {"http://localhost:1234", true},
      {"HTTP://LOCALHOST:1234", true},
      {"http://[::1]:99/", true},
      {"http://example.com/", false},
      {"http://10.0.0.1/", false},
      {"http://127.0.0.1.example.com/", false},
      {"http://[::2]/", false},
      {"ftp://127.0.0.1/", false},
      {"file:///etc/passwd", false},
      {"not a url", false},
      {"", false},
      {"https://exa mple.com/", false},
  };
  for (const auto& c : cases) {
    auto result = checkUrlAllowed(c.url);
    EXPECT_EQ(result.has_value(), c.isAllowed) << c.url;
    if (!result) {
      EXPECT_EQ(result.error().domain, "curl") << c.url;
      EXPECT_FALSE(result.error().description.empty()) << c.url;
    }
  }
}

TEST(HttpClientTest, ServerBase) {
  struct Case {
    std::string text;
    std::string base;  // "" when refused
  };
  const Case cases[] = {
      {"https://api.example.com", "https://api.example.com"},
      {"https://api.example.com:8443/", "https://api.example.com:8443"},
      {"http://127.0.0.1:4000", "http://127.0.0.1:4000"},
      {"http://localhost", "http://localhost"},
      {"http://api.example.com", ""},
      {"https://api.example.com/composer", ""},
      {"https://api.example.com?x=1", ""},
      {"https://user@api.example.com", ""},
      {"api.example.com", ""},
      {"https://", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    auto base = serverBase(c.text);
    EXPECT_EQ(base.value_or(""), c.base) << c.text;
    if (!base) {
      EXPECT_FALSE(base.error().description.empty());
    }
  }
}

TEST(HttpClientTest, RedactedUrlHidesUserInfo) {
  struct Case {
    std::string url;
    std::string shown;
  };
  const Case cases[] = {
      {"https://user:secret@api.example.com/v1", "https://***@api.example.com/v1"},
      {"http://secret@127.0.0.1:8080", "http://***@127.0.0.1:8080"},
      {"https://user:se@cret@host?q=a@b", "https://***@host?q=a@b"},
      {"user:secret@host", "***@host"},
      {"https://api.example.com/a@b", "https://api.example.com/a@b"},
      {"https://api.example.com", "https://api.example.com"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(redactedUrl(c.url), c.shown) << c.url;
}

// Refusals name the URL, without its password.
TEST(HttpClientTest, RefusalsNeverShowAPassword) {
  for (const std::string url : {"http://user:secret@example.com/", "ftp://user:secret@127.0.0.1/",
                                "https://user:secret@exa mple.com/"}) {
    auto allowed = checkUrlAllowed(url);
    ASSERT_FALSE(allowed) << url;
    EXPECT_EQ(allowed.error().description.find("secret"), std::string::npos)
        << allowed.error().description;
    EXPECT_NE(allowed.error().description.find("***@"), std::string::npos)
        << allowed.error().description;
  }
  auto base = serverBase("https://user:secret@api.example.com");
  ASSERT_FALSE(base);
  EXPECT_EQ(base.error().description,
            "\"https://***@api.example.com\" is not a server base; expected https://host or "
            "https://host:port.");
}

TEST(HttpClientTest, RefusedRequestsFailOnceWithoutSending) {
  HttpClient client;
  struct Case {
    HttpRequest request;
    std::int64_t code;
  };
  std::vector<Case> cases;
  cases.push_back({requestTo("http://example.com/"), CURLE_UNSUPPORTED_PROTOCOL});
  cases.push_back({requestTo("::::"), CURLE_URL_MALFORMAT});
  HttpRequest badMethod = requestTo("https://example.com/");
  badMethod.method = "PO ST";
  cases.push_back({std::move(badMethod), CURLE_BAD_FUNCTION_ARGUMENT});
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"X-Note", "a\r\nHost: evil"},
           {"X-Note", "a\nHost: evil"},
           {"X-Note\r\nHost", "evil"},
           {"X-Note\nHost", "evil"},
           {"X-Note\r", "a"},
           {"X-Note: a", "b"},
           {"", "a"},
       }) {
    HttpRequest injected = requestTo("https://example.com/");
    injected.headers.add(name, value);
    cases.push_back({std::move(injected), CURLE_BAD_FUNCTION_ARGUMENT});
  }

  for (auto& c : cases) {
    const std::string url = c.request.url;
    HttpReply reply = fetch(client, std::move(c.request));
    ASSERT_TRUE(reply.error) << url;
    EXPECT_EQ(reply.error->domain, "curl");
    EXPECT_EQ(reply.error->code, c.code) << url;
    EXPECT_FALSE(reply.body);
    EXPECT_FALSE(reply.response);
  }
}

TEST(HttpClientTest, ConnectionRefusedIsATransportError) {
  HttpClient client;
  const int port = lumeno::testing::unusedLoopbackPort();
  HttpReply reply = fetch(client, requestTo("http://127.0.0.1:" + std::to_string(port) + "/"));
  ASSERT_TRUE(reply.error);
  EXPECT_EQ(reply.error->domain, "curl");
  EXPECT_EQ(reply.error->code, CURLE_COULDNT_CONNECT);
  EXPECT_NE(reply.error->description.find(std::to_string(port)), std::string::npos)
      << reply.error->description;
  EXPECT_FALSE(reply.body);
}

// A stream that keeps coming is ended by the whole transfer's timeout only; one that stops
// coming, by the stall timeout, however long the whole may take.
TEST(HttpClientTest, TimeoutsForTheWholeAndForASilence) {
  const auto pieces = [](std::vector<std::chrono::milliseconds> pauses) {
    ScriptedReply reply = ScriptedReply::streamed({}, 0ms, "text/plain");
    for (const auto pause : pauses) reply.pieces.emplace_back(pause, "x");
    return reply;
  };
  using Pauses = std::vector<std::chrono::milliseconds>;
  struct Case {
    const char* name;
    ScriptedReply reply;
    std::chrono::milliseconds timeout;
    std::optional<std::chrono::milliseconds> stall;
    std::optional<std::size_t> received;  // bytes of the body handed over, where certain
    bool isTimedOut;
  };
  const Case cases[] = {
      {"a silent server, the whole timeout", ScriptedReply::hanging(), 200ms, std::nullopt, 0,
       true},
      {"a silent server, the stall timeout", ScriptedReply::hanging(), 60s, 200ms, 0, true},
      {"a stream that keeps coming outlasts many stall times", pieces(Pauses(10, 100ms)), 60s,
       400ms, 10, false},
      {"a stream that stops coming ends at the stall", pieces({0ms, 0ms, 3000ms}), 60s, 400ms, 2,
       true},
      {"a stream that keeps coming still ends at the whole timeout", pieces(Pauses(30, 100ms)),
       700ms, 400ms, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHttpServer server;
    server.enqueue(c.reply);
    HttpClient client;
    HttpRequest request = requestTo(server.baseUrl());
    request.timeout = c.timeout;
    request.stallTimeout = c.stall;
    std::size_t received = 0;
    request.onBodyPiece = [&](const HttpResponse&, std::string_view piece) {
      received += piece.size();
      return true;
    };
    const auto started = std::chrono::steady_clock::now();
    HttpReply reply = fetch(client, std::move(request));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms);
    EXPECT_EQ(reply.error.has_value(), c.isTimedOut);
    if (c.isTimedOut) {
      EXPECT_EQ(reply.error->code, CURLE_OPERATION_TIMEDOUT);
      EXPECT_FALSE(reply.body);
    }
    if (c.received) {
      EXPECT_EQ(received, *c.received);
    }
  }
}

TEST(HttpClientTest, BodyPiecesArriveAsTheServerWritesThem) {
  ScriptedHttpServer server;
  server.enqueue(ScriptedReply::streamed({"one ", "two ", "three"}, 150ms, "text/plain"));
  HttpClient client;
  HttpRequest request = requestTo(server.baseUrl());
  request.maxResponseBytes = 13;  // exactly the three pieces
  std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> pieces;
  int status = 0;
  request.onBodyPiece = [&](const HttpResponse& head, std::string_view piece) {
    status = head.status;
    pieces.emplace_back(std::string(piece), std::chrono::steady_clock::now());
    return true;
  };

  HttpReply reply = fetch(client, std::move(request));

  ASSERT_FALSE(reply.error) << *reply.error;
  EXPECT_EQ(reply.body, "");  // handed over, not kept
  EXPECT_EQ(status, 200);
  std::string all;
  for (const auto& [text, at] : pieces) all += text;
  EXPECT_EQ(all, "one two three");
  ASSERT_GE(pieces.size(), 3u);
  EXPECT_GE(pieces.back().second - pieces.front().second, 250ms);
}

TEST(HttpClientTest, BodyPiecesStillCountTowardsTheLimit) {
  ScriptedHttpServer server;
  server.enqueue(ScriptedReply::streamed({"one ", "two ", "three"}, 0ms, "text/plain"));
  HttpClient client;
  HttpRequest request = requestTo(server.baseUrl());
  request.maxResponseBytes = 12;
  std::string all;
  request.onBodyPiece = [&](const HttpResponse&, std::string_view piece) {
    all += piece;
    return true;
  };
  HttpReply reply = fetch(client, std::move(request));
  ASSERT_TRUE(reply.error);
  EXPECT_EQ(reply.error->description, "The response is longer than 12 bytes.");
  EXPECT_LE(all.size(), 12u);
}

TEST(HttpClientTest, CancelEndsARequestAtOnce) {
  struct Case {
    std::string name;
    bool refusePiece;  // ended by the piece handler rather than by cancel()
  };
  for (const Case& c : {Case{"cancel() while the server is silent", false},
                        Case{"the piece handler wants no more", true}}) {
    SCOPED_TRACE(c.name);
    ScriptedHttpServer server;
    ScriptedReply slow = ScriptedReply::streamed({"first"}, 0ms, "text/plain");
    slow.pieces.emplace_back(20s, "never");
    server.enqueue(slow);
    HttpClient client;
    HttpRequest request = requestTo(server.baseUrl());
    std::promise<void> firstPiece;
    request.onBodyPiece = [&, pieces = 0](const HttpResponse&, std::string_view) mutable {
      if (++pieces == 1) firstPiece.set_value();
      return !c.refusePiece;
    };
    std::promise<HttpReply> replied;
    const auto started = std::chrono::steady_clock::now();
    const HttpRequestId id = client.start(
        std::move(request), [&](HttpReply reply) { replied.set_value(std::move(reply)); });
    EXPECT_NE(id, 0u);
    ASSERT_EQ(firstPiece.get_future().wait_for(10s), std::future_status::ready);
    if (!c.refusePiece) client.cancel(id);
    auto future = replied.get_future();
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
    const HttpReply reply = future.get();
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(*reply.error, requestCancelledError());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    client.cancel(id);  // a finished request: nothing happens
  }
}

TEST(HttpClientTest, ShutdownCancelsInFlightAndLaterRequestsExactlyOnce) {
  ScriptedHttpServer server;
  server.enqueue(ScriptedReply::hanging());
  HttpClient client;
  std::vector<HttpReply> replies;  // appended on the worker, then (after join) on this thread
  client.start(requestTo(server.baseUrl()), [&](HttpReply reply) { replies.push_back(reply); });
  ASSERT_TRUE(server.waitForRequests(1));

  client.shutdown();
  ASSERT_EQ(replies.size(), 1u);
  client.start(requestTo(server.baseUrl()), [&](HttpReply reply) { replies.push_back(reply); });
  client.shutdown();

  ASSERT_EQ(replies.size(), 2u);
  for (const auto& reply : replies) {
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->code, CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ(reply.error->description,
              "The request was cancelled because the HTTP client shut down.");
  }
}

TEST(HttpClientTest, ManyConcurrentRequestsEachAnswerOnce) {
  ScriptedHttpServer server;
  constexpr int kRequests = 40;
  server.enqueue(ScriptedReply::with(200, "ok"), kRequests);
  HttpClient client;
  std::mutex mutex;
  int answered = 0;
  std::promise<void> allDone;
  std::vector<std::thread> starters;
  for (int t = 0; t < 4; ++t) {
    starters.emplace_back([&] {
      for (int i = 0; i < kRequests / 4; ++i) {
        client.start(requestTo(server.baseUrl()), [&](HttpReply reply) {
          std::lock_guard lock(mutex);
          EXPECT_EQ(reply.body, "ok");
          if (++answered == kRequests) allDone.set_value();
        });
      }
    });
  }
  for (auto& starter : starters) starter.join();
  EXPECT_EQ(allDone.get_future().wait_for(30s), std::future_status::ready);
  client.shutdown();
  EXPECT_EQ(answered, kRequests);
}

TEST(HttpClientTest, EmptyValuedHeaderIsSent) {
  RawHttpServer server("HTTP/1.1 204 No Content\r\n\r\n");
  HttpClient client;
  HttpRequest request = requestTo(server.baseUrl());
  request.headers.add("X-Empty", "");
  request.headers.add("X-Full", "1");

  ASSERT_FALSE(fetch(client, std::move(request)).error);

  const auto heads = server.heads();
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_TRUE(heads[0].contains("\r\nX-Empty:\r\n")) << heads[0];
  EXPECT_TRUE(heads[0].contains("\r\nX-Full: 1")) << heads[0];
}

TEST(HttpClientTest, ResponseLimitAllowsExactlyItsSize) {
  struct Case {
    std::size_t bodyBytes;
    bool isAccepted;
  };
  const Case cases[] = {{0, true}, {99, true}, {100, true}, {101, false}, {5000, false}};
  HttpClient client;
  for (const auto& c : cases) {
    ScriptedHttpServer server;
    server.enqueue(ScriptedReply::with(200, std::string(c.bodyBytes, 'x')));
    HttpRequest request = requestTo(server.baseUrl());
    request.maxResponseBytes = 100;

    HttpReply reply = fetch(client, std::move(request));

    if (c.isAccepted) {
      ASSERT_FALSE(reply.error) << c.bodyBytes << ": " << *reply.error;
      EXPECT_EQ(reply.body->size(), c.bodyBytes);
    } else {
      ASSERT_TRUE(reply.error) << c.bodyBytes;
      EXPECT_EQ(reply.error->code, CURLE_WRITE_ERROR);
      EXPECT_EQ(reply.error->description, "The response is longer than 100 bytes.");
      EXPECT_FALSE(reply.body);
      // The failed transfer still says what the server answered.
      ASSERT_TRUE(reply.response) << c.bodyBytes;
      EXPECT_EQ(reply.response->status, 200);
    }
  }
}

// Fields of an interim answer (1xx) belong to it alone; the reply holds the final answer's fields.
TEST(HttpClientTest, HeadersStartAfreshWithEachStatusLine) {
  const std::string interims[] = {
      "HTTP/1.1 100 Continue\r\nX-Stage: interim\r\n\r\n",
      "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\nX-Stage: hint\r\n\r\n"
      "HTTP/1.1 102 Processing\r\nX-Waiting: yes\r\n\r\n",
  };
  HttpClient client;
  for (const auto& interim : interims) {
    RawHttpServer server(interim +
                         "HTTP/1.1 200 OK\r\nX-Stage: final\r\nContent-Length: 2\r\n"
                         "Connection: close\r\n\r\nok");

    HttpReply reply = fetch(client, requestTo(server.baseUrl()));

    ASSERT_FALSE(reply.error) << interim << *reply.error;
    EXPECT_EQ(reply.response->status, 200);
    EXPECT_EQ(reply.body, "ok");
    const auto& fields = reply.response->headers.fields();
    EXPECT_EQ(std::ranges::count(fields, std::string("X-Stage"),
                                 &std::pair<std::string, std::string>::first),
              1)
        << interim;
    EXPECT_EQ(reply.response->headers.value("x-stage"), "final") << interim;
    EXPECT_FALSE(reply.response->headers.value("Link")) << interim;
    EXPECT_FALSE(reply.response->headers.value("X-Waiting")) << interim;
  }
}

// A callback that throws is the caller's fault, but the worker goes on: later requests are still
// answered, and each request still ends in exactly one call.
TEST(HttpClientTest, ThrowingCallbackLeavesTheWorkerServing) {
  ScriptedHttpServer server;
  server.enqueue(ScriptedReply::with(200, "ok"), 3);
  HttpClient client;
  std::atomic<int> calls = 0;
  client.start(requestTo(server.baseUrl()), [&](HttpReply) {
    ++calls;
    throw std::runtime_error("broken caller");
  });
  client.start(requestTo(server.baseUrl()), [&](HttpReply) {
    ++calls;
    throw 42;
  });
  client.start(requestTo("http://example.com/"), [&](HttpReply) {  // refused before sending
    ++calls;
    throw std::logic_error("broken caller");
  });

  HttpReply reply = fetch(client, requestTo(server.baseUrl()));

  EXPECT_EQ(reply.body, "ok");
  client.shutdown();
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(server.requests().size(), 3u);
}

// Loopback servers are this machine's own: whatever the proxy variables say, nothing reaches the
// proxy, and the server answers directly.
TEST(HttpClientTest, LoopbackRequestsNeverGoThroughAProxy) {
  RawHttpServer proxy("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
  lumeno::testing::ScopedEnvironment environment;
  for (const char* name :
       {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    environment.set(name, proxy.baseUrl());
  }
  environment.set("no_proxy", std::nullopt);
  environment.set("NO_PROXY", std::nullopt);
  ScriptedHttpServer server;
  server.enqueue(ScriptedReply::with(200, "direct"), 2);
  HttpClient client;

  for (const std::string host : {"127.0.0.1", "localhost"}) {
    HttpRequest request = requestTo("http://" + host + ":" + std::to_string(server.port()) + "/");
    request.method = "POST";
    request.body = "typed text";
    HttpReply reply = fetch(client, std::move(request));
    ASSERT_FALSE(reply.error) << host << ": " << *reply.error;
    EXPECT_EQ(reply.body, "direct") << host;
  }

  // https to a loopback host too: the bypass goes by the host, not the scheme. (The server speaks
  // plain HTTP, so the handshake fails; what matters is that the proxy saw nothing.)
  fetch(client, requestTo("https://127.0.0.1:" + std::to_string(server.port()) + "/"));

  EXPECT_EQ(proxy.heads(), std::vector<std::string>{});
  EXPECT_EQ(server.requests().size(), 2u);
}

// A remote host is reached over https only; through a configured proxy that is a CONNECT tunnel,
// so the proxy learns the host name and never the request or its body.
TEST(HttpClientTest, RemoteRequestsReachAProxyOnlyAsATunnel) {
  RawHttpServer proxy("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
  HttpClient client;
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    lumeno::testing::ScopedEnvironment environment;
    for (const char* other : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                              "no_proxy", "NO_PROXY"}) {
      environment.set(other, std::nullopt);
    }
    environment.set(name, proxy.baseUrl());
    HttpRequest request = requestTo("https://api.example.com/composer/lumproxy.php");
    request.method = "POST";
    request.body = "typed text";

    HttpReply reply = fetch(client, std::move(request));

    EXPECT_TRUE(reply.error) << name;
  }
  const auto heads = proxy.heads();
  ASSERT_EQ(heads.size(), 4u);
  for (const auto& head : heads) {
    EXPECT_TRUE(head.starts_with("CONNECT api.example.com:443 HTTP/1.1\r\n")) << head;
    EXPECT_EQ(head.find("lumproxy"), std::string::npos) << head;
    EXPECT_EQ(head.find("typed text"), std::string::npos) << head;
  }
}

}  // namespace
}  // namespace lumeno::net
