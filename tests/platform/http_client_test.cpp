/*
 * Checks HttpClient against a scripted local server. Requests are started with a callback that
 * runs once on the client's worker thread. The tests cover status, headers and body on success,
 * request bytes sent unchanged, connection reuse, and the URL policy of https anywhere and http
 * only to loopback. They also check that refused, timed-out, too-long and cancelled requests each
 * end in a single curl-domain error with no body. checkUrlAllowed and serverBase are checked on
 * their own against tables of URLs.
 */
#include "platform/http_client.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "fakes/scripted_http_server.h"

namespace lumeno::platform {
namespace {

using namespace std::chrono_literals;
using lumeno::testing::ScriptedHttpServer;
using lumeno::testing::ScriptedReply;

HttpRequest requestTo(std::string url) {
  // The other request fields keep their defaults.
  HttpRequest request;
  request.url = std::move(url);
  return request;
}

// Starts `request` and waits (bounded) for its one reply.
HttpReply fetch(HttpClient& client, HttpRequest request) {
  // The promise carries the reply from the worker thread back to the test thread.
  std::promise<HttpReply> promise;
  auto future = promise.get_future();
  client.start(std::move(request),
               [&promise](HttpReply reply) { promise.set_value(std::move(reply)); });
  // A 30-second bound keeps a reply that never comes from hanging the test forever.
  EXPECT_EQ(future.wait_for(30s), std::future_status::ready);
  return future.get();
}

TEST(HttpClientTest, GetReturnsStatusHeadersAndBody) {
  ScriptedHttpServer server;
  server.enqueue(ScriptedReply::with(404, "nothing here", "text/plain"));
  HttpClient client;

  HttpReply reply = fetch(client, requestTo(server.baseUrl() + "/missing?q=1"));

  // A 404 is still a reply, not a transport error: the status code is reported in the response.
  ASSERT_FALSE(reply.error) << *reply.error;
  ASSERT_TRUE(reply.response);
  EXPECT_EQ(reply.response->status, 404);
  // The header lookup ignores case, so "CONTENT-TYPE" finds "Content-Type".
  EXPECT_EQ(reply.response->headers.value("CONTENT-TYPE"), "text/plain");
  EXPECT_EQ(reply.body, "nothing here");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].method, "GET");
  // The server records the path without its query string.
  EXPECT_EQ(server.requests()[0].path, "/missing");
}

TEST(HttpClientTest, PostSendsBodyBytesAndHeadersUnchanged) {
  ScriptedHttpServer server;
  server.enqueue(ScriptedReply::with(200, ""));
  HttpClient client;
  // The body holds a four-byte UTF-8 character and a NUL byte, so any text handling or cutting at
  // NUL would show.
  const std::string body("{\"a\":\"\xF0\x9F\x98\x80\"}\0tail", 18);
  HttpRequest request = requestTo(server.baseUrl() + "/upload");
  request.method = "POST";
  request.body = body;
  request.headers.add("Content-Type", "application/json");

  HttpReply reply = fetch(client, std::move(request));

  ASSERT_FALSE(reply.error) << *reply.error;
  // An empty body is present but empty, unlike the unset body of a failed request.
  EXPECT_EQ(reply.body, "");  // present although empty
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& received = requests[0];
  EXPECT_EQ(received.method, "POST");
  EXPECT_EQ(received.body, body);
  EXPECT_EQ(received.header("Content-Type"), "application/json");
  // No Expect header may reach the server.
  EXPECT_EQ(received.header("Expect"), "");
}

TEST(HttpClientTest, ConnectionIsReusedForTheNextRequest) {
  // The server keeps connections open, so a client that reuses connections can show it.
  ScriptedHttpServer server(ScriptedHttpServer::Connections::keepAlive);
  server.enqueue(ScriptedReply::with(200, "one"));
  server.enqueue(ScriptedReply::with(200, "two"));
  HttpClient client;

  EXPECT_EQ(fetch(client, requestTo(server.baseUrl() + "/a")).body, "one");
  EXPECT_EQ(fetch(client, requestTo(server.baseUrl() + "/b")).body, "two");

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  // Both requests came from the same client port, so they went over one TCP connection.
  EXPECT_EQ(requests[0].remotePort, requests[1].remotePort);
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
  // The callback runs on a different thread, so callers must not assume they are on their own
  // thread.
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
  // A base is an https origin, or an http origin on loopback, with at most a trailing "/". That
  // slash is dropped. A path, a query, user info or a missing scheme or host is refused.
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

TEST(HttpClientTest, RefusedRequestsFailOnceWithoutSending) {
  HttpClient client;
  struct Case {
    HttpRequest request;
    std::int64_t code;
  };
  std::vector<Case> cases;
  // A refused scheme or host gives CURLE_UNSUPPORTED_PROTOCOL, and text that is not a URL gives
  // CURLE_URL_MALFORMAT.
  cases.push_back({requestTo("http://example.com/"), CURLE_UNSUPPORTED_PROTOCOL});
  cases.push_back({requestTo("::::"), CURLE_URL_MALFORMAT});
  HttpRequest badMethod = requestTo("https://example.com/");
  badMethod.method = "PO ST";
  // A method containing a space is refused before sending.
  cases.push_back({std::move(badMethod), CURLE_BAD_FUNCTION_ARGUMENT});
  HttpRequest injected = requestTo("https://example.com/");
  injected.headers.add("X-Note", "a\r\nHost: evil");
  // A header value containing CR and LF is refused, since it would add another header line to the
  // request.
  cases.push_back({std::move(injected), CURLE_BAD_FUNCTION_ARGUMENT});

  for (auto& c : cases) {
    // The URL is kept for the failure message before the request is moved away.
    const std::string url = c.request.url;
    HttpReply reply = fetch(client, std::move(c.request));
    // A refused request still reaches its callback exactly once, with the error set and no body or
    // response.
    ASSERT_TRUE(reply.error) << url;
    EXPECT_EQ(reply.error->domain, "curl");
    EXPECT_EQ(reply.error->code, c.code) << url;
    EXPECT_FALSE(reply.body);
    EXPECT_FALSE(reply.response);
  }
}

TEST(HttpClientTest, ConnectionRefusedIsATransportError) {
  HttpClient client;
  // Nothing listens on this port, so the connection is refused at once.
  const int port = lumeno::testing::unusedLoopbackPort();
  HttpReply reply = fetch(client, requestTo("http://127.0.0.1:" + std::to_string(port) + "/"));
  ASSERT_TRUE(reply.error);
  EXPECT_EQ(reply.error->domain, "curl");
  EXPECT_EQ(reply.error->code, CURLE_COULDNT_CONNECT);
  // The error text names the port, so the failing address can be seen.
  EXPECT_NE(reply.error->description.find(std::to_string(port)), std::string::npos)
      << reply.error->description;
  EXPECT_FALSE(reply.body);
}

TEST(HttpClientTest, SilentServerEndsInTimeout) {
  ScriptedHttpServer server;
  // The server takes the request and never answers, so only the request timeout can end it.
  server.enqueue(ScriptedReply::hanging());
  HttpClient client;
  HttpRequest request = requestTo(server.baseUrl());
  request.timeout = 200ms;
  HttpReply reply = fetch(client, std::move(request));
  ASSERT_TRUE(reply.error);
  EXPECT_EQ(reply.error->code, CURLE_OPERATION_TIMEDOUT);
  EXPECT_FALSE(reply.body);
}

TEST(HttpClientTest, OverlongResponseIsAnError) {
  ScriptedHttpServer server;
  server.enqueue(ScriptedReply::with(200, std::string(5000, 'x')));
  HttpClient client;
  HttpRequest request = requestTo(server.baseUrl());
  // A 5000-byte reply against a 100-byte limit is cut off with CURLE_WRITE_ERROR rather than
  // returned in part.
  request.maxResponseBytes = 100;
  HttpReply reply = fetch(client, std::move(request));
  ASSERT_TRUE(reply.error);
  EXPECT_EQ(reply.error->code, CURLE_WRITE_ERROR);
  EXPECT_EQ(reply.error->description, "The response is longer than 100 bytes.");
  EXPECT_FALSE(reply.body);
}

TEST(HttpClientTest, ShutdownCancelsInFlightAndLaterRequestsExactlyOnce) {
  ScriptedHttpServer server;
  server.enqueue(ScriptedReply::hanging());
  HttpClient client;
  std::vector<HttpReply> replies;  // appended on the worker, then (after join) on this thread
  client.start(requestTo(server.baseUrl()), [&](HttpReply reply) { replies.push_back(reply); });
  // Waiting until the server has the request makes sure it is in flight when shutdown starts.
  ASSERT_TRUE(server.waitForRequests(1));

  client.shutdown();
  // No waiting happens here, so shutdown must return only after the cancelled request's callback
  // has run.
  ASSERT_EQ(replies.size(), 1u);
  // A request started after shutdown still gets its one callback, with the same cancellation
  // error, and the second shutdown does not return before it has run.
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
  // One scripted reply is queued for each of the 40 requests.
  server.enqueue(ScriptedReply::with(200, "ok"), kRequests);
  HttpClient client;
  std::mutex mutex;
  int answered = 0;
  std::promise<void> allDone;
  std::vector<std::thread> starters;
  // 4 threads start 10 requests each, 40 in all, so start is called from several threads at once.
  for (int t = 0; t < 4; ++t) {
    starters.emplace_back([&] {
      for (int i = 0; i < kRequests / 4; ++i) {
        client.start(requestTo(server.baseUrl()), [&](HttpReply reply) {
          std::lock_guard lock(mutex);
          EXPECT_EQ(reply.body, "ok");
          // The promise is set once, exactly when the 40th answer arrives. The mutex keeps the
          // count exact across callbacks.
          if (++answered == kRequests) allDone.set_value();
        });
      }
    });
  }
  for (auto& starter : starters) starter.join();
  EXPECT_EQ(allDone.get_future().wait_for(30s), std::future_status::ready);
  // Shutdown comes before the final check, so no callback can still be running when answered is
  // read.
  client.shutdown();
  EXPECT_EQ(answered, kRequests);
}

TEST(HttpClientTest, SharedClientIsOneObject) {
  // shared returns the same object on every call.
  EXPECT_EQ(&HttpClient::shared(), &HttpClient::shared());
}

}  // namespace
}  // namespace lumeno::platform
