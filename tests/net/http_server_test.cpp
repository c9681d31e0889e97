#include "net/http_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fakes/raw_http_connection.h"

namespace lumeno::net {
namespace {

using namespace std::chrono_literals;
using lumeno::testing::chunkedBody;
using lumeno::testing::RawHttpConnection;

TEST(HttpServerHostTest, OnlyThisServersNamesAndOrigins) {
  const std::vector<std::string> publicNames = {"keys.example.com"};
  struct Case {
    std::string host;
    bool isServed;
  };
  const Case hosts[] = {
      {"127.0.0.1:8080", true},
      {"localhost:8080", true},
      {"LOCALHOST:8080", true},
      {"[::1]:8080", true},
      {"127.0.0.1", true},
      {"keys.example.com", true},
      {"keys.example.com:443", true},
      {"127.0.0.1:8081", false},
      {"127.0.0.1:99999999999", false},
      {"127.0.0.1:-1", false},
      {"127.0.0.1:", false},
      {"127.0.0.1.evil.example:8080", false},
      {"evil.example", false},
      {"keys.example.com.evil.example", false},
      {"[::1", false},
      {"", false},
  };
  for (const auto& c : hosts) {
    EXPECT_EQ(isServedHost(c.host, 8080, publicNames), c.isServed) << c.host;
  }
  const Case origins[] = {
      {"http://127.0.0.1:8080", true},
      {"http://localhost:8080", true},
      {"https://keys.example.com", true},
      {"http://127.0.0.1", false},  // port 80: another site
      {"http://localhost", false},
      {"https://127.0.0.1:8080", false},
      {"http://127.0.0.1:8081", false},
      {"http://127.0.0.1:99999999999", false},
      {"http://keys.example.com", false},
      {"https://evil.example", false},
      {"null", false},
      {"", false},
  };
  for (const auto& c : origins) {
    EXPECT_EQ(isServedOrigin(c.host, 8080, publicNames), c.isServed) << c.host;
  }
}

// A server with an echo route (answers the body's size), a route that never answers and one that
// streams, each started on an ephemeral port.
class HttpServerTest : public ::testing::Test {
 protected:
  void start(const std::function<void(HttpServerOptions&)>& configure = {}) {
    HttpServerOptions options;
    if (configure) configure(options);
    // Keeps the responder without answering: the request waits on a slow handler.
    const auto hold = [this](HttpServerRequest&, HttpResponder responder) {
      heldResponders_.push_back(responder);
      heldCount_.store(1, std::memory_order_release);
    };
    std::vector<HttpRoute> routes = {
        {.method = "POST",
         .path = "/echo",
         .handler =
             [](HttpServerRequest& request, HttpResponder responder) {
               responder.send(HttpServerResponse::with(
                   200,
                   std::to_string(request.body.size()) + " " + request.queryValue("q").value_or(""),
                   "text/plain"));
             },
         .maxBodyBytes = 1024,
         .tooLargeMessage = "Echoes are limited to 1 KiB."},
        {.method = "GET", .path = "/never", .handler = [](HttpServerRequest&, HttpResponder) {}},
        {.method = "GET", .path = "/held", .handler = hold},
        {.method = "GET",
         .path = "/files/*",
         .handler =
             [](HttpServerRequest& request, HttpResponder responder) {
               responder.send(HttpServerResponse::with(200, request.wildcard, "text/plain"));
             }},
        {.method = "POST", .path = "/held", .handler = hold, .maxBodyBytes = 1024},
        {.method = "GET",
         .path = "/events",
         .handler =
             [this](HttpServerRequest& request, HttpResponder responder) {
               // A page's stream, or with "?answer" one that carries an answer.
               const auto kind = request.queryValue("answer") ? EventStreamKind::answer
                                                              : EventStreamKind::reconnecting;
               if (auto stream = responder.openEventStream(kind)) {
                 stream->send("event: hello\n\n");
                 std::lock_guard lock(streamsMutex_);
                 streams_.push_back(std::move(stream));
               }
             }},
        {.method = "GET",
         .path = "/finite",
         .handler =
             [](HttpServerRequest& request, HttpResponder responder) {
               auto stream = responder.openEventStream();
               if (!stream) return;
               if (request.queryValue("lossless")) stream->setLossless();
               const int count = std::stoi(request.queryValue("count").value_or("2"));
               for (int i = 0; i < count; ++i) stream->send("data: " + std::to_string(i) + "\n\n");
               stream->finish();
               stream->send("data: after the end\n\n");
             }},
    };
    server_ = std::make_unique<HttpServer>(std::move(options), std::move(routes));
    ASSERT_TRUE(server_->start());
  }

  std::string request(const std::string& head, const std::string& body = "") {
    RawHttpConnection connection(server_->port());
    connection.send(head + "\r\n" + body);
    return connection.readAnswer();
  }
  std::string host() const { return "Host: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n"; }

  // The stream opened `index`-th, once it is open (none after 10 s).
  std::shared_ptr<HttpEventStream> stream(std::size_t index) {
    for (int wait = 0; wait < 10'000; ++wait) {
      {
        std::lock_guard lock(streamsMutex_);
        if (streams_.size() > index) return streams_[index];
      }
      std::this_thread::sleep_for(1ms);
    }
    return nullptr;
  }

  // How long the server takes to close `connection`: fails past 5 s (a deadline not kept).
  static std::chrono::milliseconds timeUntilClosed(RawHttpConnection& connection) {
    const auto start = std::chrono::steady_clock::now();
    connection.readUntilClosed();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
  }

  std::unique_ptr<HttpServer> server_;
  std::mutex streamsMutex_;
  std::vector<std::shared_ptr<HttpEventStream>> streams_;
  std::vector<HttpResponder> heldResponders_;  // touched by the server's I/O thread
  std::atomic<int> heldCount_ = 0;             // tells the test thread it is there
};

TEST_F(HttpServerTest, RoutesMethodsAndPaths) {
  start();
  struct Case {
    std::string head;
    std::string body;
    int status;
    std::string answer;  // the end of the answer
  };
  const Case cases[] = {
      {"POST /echo?q=a%20b+c HTTP/1.1\r\n" + host() + "Content-Length: 3\r\n", "abc", 200,
       "3 a b c"},
      {"GET /files/a%2Fb HTTP/1.1\r\n" + host(), "", 200, "a/b"},
      {"GET /echo HTTP/1.1\r\n" + host(), "", 405, ""},
      {"GET /elsewhere HTTP/1.1\r\n" + host(), "", 404, ""},
      {"GET /files/%zz HTTP/1.1\r\n" + host(), "", 400, ""},
      {"GET /echo HTTP/1.1\r\nHost: evil.example\r\n", "", 403, ""},
      {"GET /echo HTTP/1.1\r\n" + host() + "Origin: http://127.0.0.1\r\n", "", 403, ""},
      {"GET /echo HTTP/1.1\r\n", "", 403, ""},
      {"NOT HTTP AT ALL\r\n", "", 400, ""},
  };
  for (const auto& c : cases) {
    const std::string answer = request(c.head, c.body);
    EXPECT_EQ(RawHttpConnection::status(answer), c.status) << c.head << answer;
    EXPECT_TRUE(answer.ends_with(c.answer)) << c.head << answer;
  }
  EXPECT_NE(request("GET /echo HTTP/1.1\r\n" + host()).find("Allow: POST\r\n"), std::string::npos);
}

TEST_F(HttpServerTest, BodyLimitsCountTheWholeBodyHoweverFramed) {
  start();
  const std::string post = "POST /echo HTTP/1.1\r\n" + host();
  struct Case {
    const char* name;
    std::string request;
    int status;
  };
  const Case cases[] = {
      {"declared too large", post + "Content-Length: 1025\r\n\r\n" + std::string(1025, 'x'), 413},
      {"declared huge, nothing sent", post + "Content-Length: 99999999999999\r\n\r\n", 413},
      {"chunks, each small, together too large",
       post + "Transfer-Encoding: chunked\r\n\r\n" + chunkedBody(3, 400), 413},
      {"one chunk declared huge", post + "Transfer-Encoding: chunked\r\n\r\nfffffffffff\r\n", 413},
      {"chunks within the limit", post + "Transfer-Encoding: chunked\r\n\r\n" + chunkedBody(2, 512),
       200},
  };
  for (const auto& c : cases) {
    RawHttpConnection connection(server_->port());
    connection.send(c.request);
    const std::string answer = connection.readAnswer();
    EXPECT_EQ(RawHttpConnection::status(answer), c.status) << c.name << ": " << answer;
    if (c.status == 413) {
      EXPECT_TRUE(answer.ends_with("Echoes are limited to 1 KiB.\n")) << c.name;
    }
  }
}

TEST_F(HttpServerTest, BodiesInFlightShareABudgetUntilAnswered) {
  start([](HttpServerOptions& options) { options.maxBodyBytesInFlight = 2000; });
  const std::string post = "POST /echo HTTP/1.1\r\n" + host();
  // Two uploads that have sent 900 of their 1000 bytes: only what arrived counts.
  std::vector<std::unique_ptr<RawHttpConnection>> uploads;
  for (int i = 0; i < 2; ++i) {
    uploads.push_back(std::make_unique<RawHttpConnection>(server_->port()));
    uploads.back()->send(post + "Content-Length: 1000\r\n\r\n" + std::string(900, 'x'));
  }
  // The server reads them in its own time.
  for (int wait = 0; wait < 2000 && server_->bodyBytesInFlight() < 1800; ++wait) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(server_->bodyBytesInFlight(), 1800u);
  RawHttpConnection third(server_->port());
  third.send(post + "Content-Length: 300\r\n\r\n" + std::string(300, 'x'));
  const std::string refused = third.readAnswer();
  ASSERT_EQ(RawHttpConnection::status(refused), 503) << refused;
  EXPECT_NE(refused.find("Retry-After: 1\r\n"), std::string::npos) << refused;
  EXPECT_TRUE(refused.ends_with("too many uploads at once; try again shortly.\n")) << refused;
  struct Case {
    const char* name;
    std::string request;
    int status;
  };
  const Case cases[] = {
      {"chunked, past the budget",
       post + "Transfer-Encoding: chunked\r\n\r\n" + chunkedBody(1, 300), 503},
      {"a small body still fits", post + "Content-Length: 100\r\n\r\n" + std::string(100, 'x'),
       200},
      {"a body that fills the budget exactly",
       post + "Content-Length: 200\r\n\r\n" + std::string(200, 'x'), 200},
      {"no body", "GET /files/x HTTP/1.1\r\n" + host() + "\r\n", 200},
  };
  for (const auto& c : cases) {
    RawHttpConnection connection(server_->port());
    connection.send(c.request);
    const std::string answer = connection.readAnswer();
    EXPECT_EQ(RawHttpConnection::status(answer), c.status) << c.name << ": " << answer;
  }
  // An answered upload gives its share back.
  uploads[0]->send(std::string(100, 'x'));
  EXPECT_EQ(RawHttpConnection::status(uploads[0]->readAnswer()), 200);
  EXPECT_EQ(server_->bodyBytesInFlight(), 900u);
  const std::string next = request(post + "Content-Length: 900\r\n", std::string(900, 'x'));
  EXPECT_EQ(RawHttpConnection::status(next), 200) << next;
}

// A crowd of slow uploads fills the budget; a new upload makes room by dropping the slowest.
TEST_F(HttpServerTest, TheSlowestBodiesMakeRoomWhenTheBudgetIsFull) {
  start([](HttpServerOptions& options) {
    options.maxBodyBytesInFlight = 2000;
    options.slowBodyAge = 200ms;
  });
  const std::string post = "POST /echo HTTP/1.1\r\n" + host();
  std::vector<std::unique_ptr<RawHttpConnection>> slow;
  for (const std::size_t sent : {900, 800}) {
    slow.push_back(std::make_unique<RawHttpConnection>(server_->port()));
    slow.back()->send(post + "Content-Length: 1000\r\n\r\n" + std::string(sent, 'x'));
  }
  for (int wait = 0; wait < 2000 && server_->bodyBytesInFlight() < 1700; ++wait)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(server_->bodyBytesInFlight(), 1700u);
  std::this_thread::sleep_for(300ms);  // both are older than slowBodyAge now
  const std::string answer = request(post + "Content-Length: 400\r\n", std::string(400, 'x'));
  EXPECT_EQ(RawHttpConnection::status(answer), 200) << answer;
  // The slower of the two (800 bytes in the same time) was dropped; the other goes on.
  EXPECT_LT(timeUntilClosed(*slow[1]), 5s);
  slow[0]->send(std::string(100, 'x'));
  EXPECT_EQ(RawHttpConnection::status(slow[0]->readAnswer()), 200);
  EXPECT_EQ(server_->bodyBytesInFlight(), 0u);
}

TEST_F(HttpServerTest, SlowClientsAreCutOffAndOthersStillServed) {
  start([](HttpServerOptions& options) {
    options.headDeadline = 300ms;
    options.bodyDeadline = 300ms;
  });
  // Many connections that never finish their head or body; none holds up the next request, and
  // each is closed at its deadline.
  std::vector<std::unique_ptr<RawHttpConnection>> slow;
  for (int i = 0; i < 50; ++i) {
    slow.push_back(std::make_unique<RawHttpConnection>(server_->port()));
    slow.back()->send(i % 2 ? "POST /echo HTTP/1.1\r\n" + host() + "Content-Length: 10\r\n\r\nab"
                            : "GET /files/x HTTP/1.1\r\nX-Slow: 1\r\n");
  }
  const std::string answer =
      request("POST /echo HTTP/1.1\r\n" + host() + "Content-Length: 2\r\n", "hi");
  EXPECT_EQ(RawHttpConnection::status(answer), 200) << answer;
  for (auto& connection : slow) EXPECT_EQ(connection->readUntilClosed(), "");
}

TEST_F(HttpServerTest, AHandlerThatNeverAnswersGetsTheDeadlineAnswer) {
  start([](HttpServerOptions& options) {
    options.answerDeadline = 100ms;
    options.answerDeadlineMessage = "Busy.";
  });
  const std::string answer = request("GET /never HTTP/1.1\r\n" + host());
  EXPECT_EQ(RawHttpConnection::status(answer), 503) << answer;
  EXPECT_TRUE(answer.ends_with("Busy.\n")) << answer;
}

TEST_F(HttpServerTest, EventStreamsAreCappedAndTheOldestMakesRoom) {
  start([](HttpServerOptions& options) {
    options.maxEventStreams = 2;
    options.maxEventStreamsPerClient = 2;
  });
  std::vector<std::unique_ptr<RawHttpConnection>> open;
  for (int i = 0; i < 3; ++i) {
    open.push_back(std::make_unique<RawHttpConnection>(server_->port()));
    open.back()->send("GET /events HTTP/1.1\r\n" + host() + "\r\n");
    const std::string head = open.back()->readUntil("\r\n\r\n");
    ASSERT_EQ(RawHttpConnection::status(head), 200) << i << ": " << head;
    EXPECT_NE(head.find("Content-Type: text/event-stream"), std::string::npos) << head;
    EXPECT_NE(head.find("Transfer-Encoding: chunked"), std::string::npos) << head;
    EXPECT_NE(open.back()->readUntil("event: hello\n\n").find("event: hello"), std::string::npos);
  }
  // Idle streams cannot lock out a new tab: the oldest is closed for it, the others stay.
  ASSERT_TRUE(stream(0) && stream(1) && stream(2));
  for (int wait = 0; wait < 5000 && stream(0)->isOpen(); ++wait) std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(stream(0)->isOpen());
  EXPECT_TRUE(stream(1)->isOpen());
  EXPECT_TRUE(stream(2)->isOpen());
}

// Streams that carry an answer are never closed to make room, and one client cannot take every
// place: past a cap only a stream that reconnects on its own (a page's) makes room.
TEST_F(HttpServerTest, StreamCapsCloseOnlyStreamsThatReconnect) {
  struct Open {
    std::string path;
    std::uint8_t fromHost;  // 127.0.0.x: one client each
  };
  struct Case {
    const char* name;
    std::vector<Open> opens;   // the last is the newcomer
    int status;                // the newcomer's
    std::vector<bool> isOpen;  // each earlier stream's, afterwards
  };
  const std::string answer = "/events?answer=1";
  const std::string page = "/events";
  const Case cases[] = {
      {"one client's third answer", {{answer, 1}, {answer, 1}, {answer, 1}}, 429, {true, true}},
      {"a fourth client's answer when answers fill the server",
       {{answer, 1}, {answer, 2}, {answer, 3}, {answer, 4}},
       503,
       {true, true, true}},
      {"one client's third page: its own oldest page makes room",
       {{page, 1}, {answer, 2}, {page, 1}, {page, 1}},
       200,
       {false, true, true}},
      {"an answer when the server is full: a page makes room, never an answer",
       {{answer, 1}, {page, 2}, {answer, 3}, {answer, 4}},
       200,
       {true, false, true}},
      {"a page of a client that holds answers only",
       {{answer, 1}, {answer, 1}, {page, 1}},
       429,
       {true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start([](HttpServerOptions& options) {
      options.maxEventStreams = 3;
      options.maxEventStreamsPerClient = 2;
    });
    {
      std::lock_guard lock(streamsMutex_);
      streams_.clear();
    }
    std::vector<std::unique_ptr<RawHttpConnection>> connections;
    std::string head;
    for (const auto& open : c.opens) {
      connections.push_back(std::make_unique<RawHttpConnection>(server_->port(), 0, open.fromHost));
      connections.back()->send("GET " + open.path + " HTTP/1.1\r\n" + host() + "\r\n");
      head = connections.back()->readUntil("\r\n\r\n");
    }
    EXPECT_EQ(RawHttpConnection::status(head), c.status) << head;
    for (std::size_t i = 0; i < c.isOpen.size(); ++i) {
      auto earlier = stream(i);
      ASSERT_TRUE(earlier);
      // A stream that makes room is closed on its own thread, a moment later.
      for (int wait = 0; wait < 5000 && earlier->isOpen() != c.isOpen[i]; ++wait)
        std::this_thread::sleep_for(1ms);
      EXPECT_EQ(earlier->isOpen(), c.isOpen[i]) << "stream " << i;
    }
  }
}

TEST_F(HttpServerTest, KeepAliveCommentsOnlyWhenNothingElseWasSent) {
  start([](HttpServerOptions& options) { options.eventKeepAlive = 200ms; });
  RawHttpConnection connection(server_->port());
  connection.send("GET /events HTTP/1.1\r\n" + host() + "\r\n");
  auto events = stream(0);
  ASSERT_TRUE(events);
  // An event every 50 ms for a second: the stream never waits the keep-alive interval.
  for (int i = 0; i < 20; ++i) {
    events->send("data: " + std::to_string(i) + "\n\n");
    std::this_thread::sleep_for(50ms);
  }
  const std::string busy = connection.readUntil("data: 19\n\n");
  EXPECT_NE(busy.find("data: 19\n\n"), std::string::npos);
  EXPECT_EQ(busy.find(": keep-alive"), std::string::npos) << busy;
  // Once it falls silent, the comments come.
  EXPECT_NE(connection.readUntil(": keep-alive\n\n").find(": keep-alive"), std::string::npos);
}

// A body that has arrived whole holds its claim until answered, but is no upload in progress:
// however long its handler takes, it is not the "slowest upload" that makes room for others.
TEST_F(HttpServerTest, ABodyThatHasArrivedIsNotDroppedToMakeRoom) {
  start([](HttpServerOptions& options) {
    options.maxBodyBytesInFlight = 1000;
    options.slowBodyAge = 50ms;
  });
  RawHttpConnection held(server_->port());
  held.send("POST /held HTTP/1.1\r\n" + host() + "Content-Length: 900\r\n\r\n" +
            std::string(900, 'x'));
  for (int i = 0; i < 1000 && heldCount_.load(std::memory_order_acquire) == 0; ++i)
    std::this_thread::sleep_for(10ms);
  ASSERT_EQ(heldCount_.load(std::memory_order_acquire), 1) << "the held request never arrived";
  ASSERT_EQ(server_->bodyBytesInFlight(), 900u);
  std::this_thread::sleep_for(200ms);  // older than slowBodyAge, and slow by bytes per second

  const std::string refused = request(
      "POST /echo HTTP/1.1\r\n" + host() + "Content-Length: 200\r\n", std::string(200, 'y'));
  EXPECT_EQ(RawHttpConnection::status(refused), 503) << refused;
  heldResponders_.front().send(HttpServerResponse::with(200, "done", "text/plain"));
  const std::string answer = held.readAnswer();
  EXPECT_EQ(RawHttpConnection::status(answer), 200) << answer;
}

TEST_F(HttpServerTest, AStreamThatNeverReadsHoldsOnlyItsLatestPictureAndIsClosed) {
  start([](HttpServerOptions& options) { options.writeDeadline = 500ms; });
  RawHttpConnection stalled(server_->port(), 4096);
  stalled.send("GET /events HTTP/1.1\r\n" + host() + "\r\n");
  auto events = stream(0);
  ASSERT_TRUE(events);
  constexpr std::size_t kPicture = 64 * 1024;
  for (int i = 0; i < 200; ++i) events->replace("frame", std::string(kPicture, 'a' + i % 26));
  // The kernel's buffers take some; the server keeps the latest picture, not 200 of them.
  EXPECT_LE(server_->eventBytesQueued(), kPicture + 64);
  // Once the kernel's buffers are full too, a write waits past its deadline and the stream ends.
  for (int wait = 0; wait < 500 && events->isOpen(); ++wait) {
    events->replace("frame", std::string(kPicture, 'z'));
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_FALSE(events->isOpen()) << "a client that does not read is closed at the deadline";
  EXPECT_EQ(server_->eventBytesQueued(), 0u);
  // Messages of no kind are kept within the byte limit, the newest always.
  RawHttpConnection other(server_->port(), 4096);
  other.send("GET /events HTTP/1.1\r\n" + host() + "\r\n");
  auto second = stream(1);
  ASSERT_TRUE(second);
  for (int i = 0; i < 100; ++i) second->send(std::string(256 * 1024, 'x'));
  EXPECT_LE(server_->eventBytesQueued(), HttpServerOptions{}.maxQueuedEventBytes);
}

TEST_F(HttpServerTest, IdleConnectionsMakeRoomAtTheCapAndBusyOnesDoNot) {
  start([](HttpServerOptions& options) {
    options.maxConnections = 4;
    options.idleDeadline = 60s;
  });
  // A connection that has sent part of a body is busy once the server holds those bytes.
  std::size_t held = 0;
  auto makeBusy = [&](RawHttpConnection& connection) {
    connection.send("POST /echo HTTP/1.1\r\n" + host() + "Content-Length: 100\r\n\r\nab");
    held += 2;
    for (int wait = 0; wait < 5000 && server_->bodyBytesInFlight() < held; ++wait)
      std::this_thread::sleep_for(1ms);
    ASSERT_EQ(server_->bodyBytesInFlight(), held);
  };
  std::vector<std::unique_ptr<RawHttpConnection>> busy;
  for (int i = 0; i < 3; ++i) {
    busy.push_back(std::make_unique<RawHttpConnection>(server_->port()));
    makeBusy(*busy.back());
  }
  // Three busy and one idle: exactly at the cap, a new client still gets in, by closing the idle.
  RawHttpConnection idle(server_->port());
  RawHttpConnection fourth(server_->port());
  fourth.send("GET /files/x HTTP/1.1\r\n" + host() + "\r\n");
  EXPECT_EQ(RawHttpConnection::status(fourth.readAnswer()), 200);
  EXPECT_LT(timeUntilClosed(idle), 5s);
  // Kept alive after its answer, the fourth is idle again: the next newcomer closes it.
  RawHttpConnection fifth(server_->port());
  fifth.send("GET /files/x HTTP/1.1\r\n" + host() + "\r\n");
  EXPECT_EQ(RawHttpConnection::status(fifth.readAnswer()), 200);
  EXPECT_LT(timeUntilClosed(fourth), 5s);
  // Four busy, none idle: a new connection is closed at once.
  makeBusy(fifth);
  RawHttpConnection sixth(server_->port());
  sixth.send("GET /files/x HTTP/1.1\r\n" + host() + "\r\n");
  EXPECT_EQ(sixth.readUntilClosed(), "");
}

TEST_F(HttpServerTest, EachStageHasItsOwnDeadline) {
  struct Case {
    const char* name;
    std::chrono::milliseconds idle, head, body;
    std::string sent;
  };
  const std::string post = "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n";
  const Case cases[] = {
      {"idle", 300ms, 60s, 60s, ""},
      {"kept alive after an answer", 300ms, 60s, 60s,
       "GET /files/x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"},
      {"head", 60s, 300ms, 60s, "GET /files/x HTTP/1.1\r\n"},
      {"body", 60s, 60s, 300ms, post + "abc"},
  };
  for (const auto& c : cases) {
    start([&](HttpServerOptions& options) {
      options.idleDeadline = c.idle;
      options.headDeadline = c.head;
      options.bodyDeadline = c.body;
    });
    RawHttpConnection connection(server_->port());
    connection.send(c.sent);
    EXPECT_LT(timeUntilClosed(connection), 5s) << c.name;
  }
}

TEST_F(HttpServerTest, ABodyThatTricklesIsCutAtItsDeadline) {
  start([](HttpServerOptions& options) { options.bodyDeadline = 500ms; });
  RawHttpConnection trickle(server_->port());
  trickle.send("POST /echo HTTP/1.1\r\n" + host() + "Content-Length: 100\r\n\r\n");
  // A byte every 100 ms would take 10 s; each byte must not start the deadline again.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 100 && trickle.send("x"); ++i) std::this_thread::sleep_for(100ms);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// The application may keep streams and responders after the server has stopped (the phone's page
// server lets go of its tabs last): using and releasing them then must touch nothing of the
// stopped server's I/O context.
TEST_F(HttpServerTest, StreamsAndRespondersKeptPastStopAreHarmless) {
  start();
  RawHttpConnection streaming(server_->port());
  streaming.send("GET /events HTTP/1.1\r\n" + host() + "\r\n");
  auto kept = stream(0);
  ASSERT_NE(kept, nullptr);
  RawHttpConnection waiting(server_->port());
  waiting.send("GET /held HTTP/1.1\r\n" + host() + "\r\n");
  for (int i = 0; i < 1000 && heldCount_.load(std::memory_order_acquire) == 0; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(heldCount_.load(std::memory_order_acquire), 1) << "the held request never arrived";

  server_->stop();
  EXPECT_FALSE(kept->isOpen());
  kept->send("event: late\n\n");
  heldResponders_.front().send(HttpServerResponse::with(200, "late", "text/plain"));
  server_.reset();
  {
    std::lock_guard lock(streamsMutex_);
    streams_.clear();
  }
  kept.reset();
  heldResponders_.clear();
  EXPECT_EQ(RawHttpConnection::status(waiting.readAnswer()), 0);
}

TEST_F(HttpServerTest, AFinishedStreamEndsAfterWhatWasQueued) {
  struct Case {
    std::string query;
    bool isWhole;  // every message and the end of the chunked body arrive
  };
  const Case cases[] = {
      {"count=3", true},
      {"count=3&lossless=1", true},
      // More than the queue holds: a lossless stream is cut rather than thinned out.
      {"count=9&lossless=1", false},
  };
  start([](HttpServerOptions& options) { options.maxQueuedEvents = 4; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    RawHttpConnection connection(server_->port());
    connection.send("GET /finite?" + c.query + " HTTP/1.1\r\n" + host() + "\r\n");
    const std::string received = connection.readUntilClosed();
    EXPECT_EQ(received.find("after the end"), std::string::npos);
    if (c.isWhole) {
      EXPECT_NE(received.find("data: 2\n\n"), std::string::npos) << received;
      EXPECT_TRUE(received.ends_with("\r\n0\r\n\r\n")) << received;
    } else {
      EXPECT_EQ(received.find("data: 8\n\n"), std::string::npos) << received;
      EXPECT_FALSE(received.ends_with("0\r\n\r\n")) << received;
    }
  }
}

TEST_F(HttpServerTest, KeepsTheConnectionForTheNextRequest) {
  start();
  RawHttpConnection connection(server_->port());
  for (int i = 0; i < 3; ++i) {
    connection.send("POST /echo HTTP/1.1\r\n" + host() + "Content-Length: 1\r\n\r\nx");
    EXPECT_EQ(RawHttpConnection::status(connection.readAnswer()), 200);
  }
}

// A connection is asked about once, with both its ends; every request of a refused one is 403.
TEST_F(HttpServerTest, AConnectionItRefusesGetsOnly403) {
  std::mutex mutex;
  std::vector<std::pair<TcpEnd, TcpEnd>> asked;
  start([&](HttpServerOptions& options) {
    options.acceptsConnection = [&](const TcpEnd& local, const TcpEnd& peer) {
      std::lock_guard lock(mutex);
      asked.emplace_back(local, peer);
      return peer.port % 2 == 0;  // clients on even ports are served
    };
    options.refusedConnectionMessage = "Not from that port.";
  });
  std::size_t servedConnections = 0;
  std::size_t refusedConnections = 0;
  while (servedConnections == 0 || refusedConnections == 0) {
    RawHttpConnection connection(server_->port());
    const std::string echo = "POST /echo HTTP/1.1\r\n" + host() + "Content-Length: 1\r\n\r\nx";
    connection.send(echo);
    const std::string answer = connection.readAnswer();
    if (RawHttpConnection::status(answer) == 200) {
      connection.send(echo);
      EXPECT_EQ(RawHttpConnection::status(connection.readAnswer()), 200) << "kept alive";
      ++servedConnections;
      continue;
    }
    EXPECT_EQ(RawHttpConnection::status(answer), 403) << answer;
    EXPECT_NE(answer.find("Not from that port."), std::string::npos) << answer;
    ++refusedConnections;
  }
  std::lock_guard lock(mutex);
  EXPECT_EQ(asked.size(), servedConnections + refusedConnections)
      << "once for each connection, however many requests it carries";
  const auto server = TcpEnd::parse("127.0.0.1", static_cast<std::uint16_t>(server_->port()));
  for (const auto& [local, peer] : asked) {
    EXPECT_EQ(local, server);
    EXPECT_EQ(peer, TcpEnd::parse("127.0.0.1", peer.port));
  }
}

TEST(HttpServerBindTest, ABusyPortFailsAndPortZeroIsReadBack) {
  HttpServer first({}, {});
  ASSERT_TRUE(first.bind());
  EXPECT_GT(first.port(), 0);
  HttpServerOptions taken;
  taken.port = first.port();
  HttpServer second(taken, {});
  EXPECT_FALSE(second.bind());
}

TEST(HttpServerInMemoryTest, ServesAClientThroughTheSessionWithoutASocket) {
  HttpServer server(
      {}, {{.method = "POST",
            .path = "/echo",
            .handler =
                [](HttpServerRequest& request, HttpResponder responder) {
                  responder.send(HttpServerResponse::with(200, request.body, "text/plain"));
                },
            .maxBodyBytes = 8,
            .tooLargeMessage = "Too large."}});
  ASSERT_TRUE(server.start());
  const std::string post = "POST /echo HTTP/1.1\r\nHost: localhost\r\n";
  // What the server sent until it closed the connection.
  auto serve = [&](std::string bytes) {
    auto closed = std::make_shared<std::promise<std::string>>();
    auto sent = closed->get_future();
    server.serveInMemory(std::move(bytes),
                         [closed](std::string answer) { closed->set_value(std::move(answer)); });
    if (sent.wait_for(5s) != std::future_status::ready) return std::string("(still open)");
    return sent.get();
  };
  struct Case {
    std::string request;
    std::vector<std::string> answers;  // the status line and the body of each, in order
  };
  const std::vector<Case> cases = {
      {post + "Transfer-Encoding: chunked\r\n\r\n" + chunkedBody(1, 4, 'a'), {"200 OK", "aaaa"}},
      {post + "Content-Length: 9\r\n\r\n123456789", {"413 Payload Too Large", "Too large."}},
      {post + "Content-Length: 5\r\n\r\n1", {}},  // cut short: no answer
      {post + "Content-Length: 2\r\n\r\nab" + post + "Content-Length: 2\r\n\r\ncd",
       {"200 OK", "ab", "200 OK", "cd"}},
      {"NOT HTTP\r\n\r\n", {"400 Bad Request"}},
  };
  for (const auto& c : cases) {
    const std::string sent = serve(c.request);
    if (c.answers.empty()) {
      EXPECT_EQ(sent, "");
      continue;
    }
    EXPECT_TRUE(sent.starts_with("HTTP/1.1 ")) << sent;
    std::size_t at = 0;
    for (const auto& expected : c.answers) {
      at = sent.find(expected, at);
      ASSERT_NE(at, std::string::npos) << expected << " in " << sent;
    }
  }
}

}  // namespace
}  // namespace lumeno::net
