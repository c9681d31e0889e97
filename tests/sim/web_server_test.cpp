/*
 * Exercises WebServer over real loopback HTTP. ServedPhoneTest runs a phone and its server on a
 * thread of their own that owns a platform::RunLoop, while the test thread acts as the browser
 * through httplib clients, raw connections and EventStream readers of /events. CountingPhone
 * records whatever the server hands to its WebPhone methods, and tests read that record through
 * onPhone, which runs the read as a task on the loop thread. Subclasses change the phone, the
 * server options or the limits. A few tests build a WebServer directly, with a loop that is never
 * run, to check the 503 answer, the console sink and a busy port.
 */
#include "sim/web_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fakes/raw_http_connection.h"
#include "platform/console.h"
#include "platform/run_loop.h"
#include "sim/device.h"

namespace lumeno::sim {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using lumeno::testing::RawHttpConnection;

// A phone whose screen is one counter button; it counts taps and keeps what it is given.
class CountingPhone : public WebPhone {
 public:
  // The frame number is the tap count, so tests read how many taps arrived from ["frame"]. Padding
  // grows every frame; the small-server test sets it to 1 MB.
  json currentFrame() const override {
    return {{"frame", taps_},
            {"padding", padding},
            {"appearance", isDark_ ? "dark" : "light"},
            {"animation", nullptr},
            {"root", {{"kind", "button"}, {"id", "counter"}, {"action", "counter"}}}};
  }
  // The server installs this observer; tap calls it so each tap pushes a new frame to every open
  // tab.
  void setFrameObserver(std::function<void(const json&)> observer) override {
    observer_ = std::move(observer);
  }
  // Until changeBackEnd runs, the status is the initial "offline responder" with isOffline true,
  // which the tap test expects in its first status event.
  json status() const override { return {{"backend", backEnd_}, {"isOffline", isOffline_}}; }
  void setStatusObserver(std::function<void(const json&)> observer) override {
    statusObserver_ = std::move(observer);
  }
  // The user chose another back end.
  void changeBackEnd(std::string backEnd) {
    backEnd_ = std::move(backEnd);
    isOffline_ = false;
    // Tells open tabs about the change; the back-end test expects it as a status event.
    if (statusObserver_) statusObserver_(status());
  }

  // Only the "counter" action is tappable. Any other action fails before the count changes, and
  // the malformed-posts test expects the server to answer 409 for it.
  platform::Result<void> tap(std::string_view action, std::optional<int> textOffset) override {
    if (action != "counter") return platform::fail("ui", 1, "Nothing to tap there.");
    ++taps_;
    lastOffset = textOffset;
    // This console line reaches tabs as a console event, and it is the one the tap test looks for
    // with number 1.
    platform::consoleLog("tapped " + std::to_string(taps_));
    // Called after the count is raised, so the frame sent out already carries the new tap number.
    if (observer_) observer_(currentFrame());
    return {};
  }
  platform::Result<void> pressKey(std::string_view key) override {
    keys.emplace_back(key);
    return {};
  }
  // Held keys and actions share one list with the plain keys: "down:" or "up:" tells holds from
  // presses, and "#" tells actions from keys.
  platform::Result<void> holdKey(std::string_view key) override {
    keys.push_back("down:" + std::string(key));
    return {};
  }
  platform::Result<void> releaseKey(std::string_view key) override {
    keys.push_back("up:" + std::string(key));
    return {};
  }
  platform::Result<void> holdAction(std::string_view action) override {
    keys.push_back("down:#" + std::string(action));
    return {};
  }
  platform::Result<void> releaseAction(std::string_view action) override {
    keys.push_back("up:#" + std::string(action));
    return {};
  }
  // Only the first call fulfils the promise, because calling set_value a second time on a
  // std::promise throws.
  void releaseHeldKeys() override {
    if (++releases == 1) firstRelease.set_value();
  }
  platform::Result<void> insertText(std::string_view text) override {
    texts.emplace_back(text);
    return {};
  }
  platform::Result<void> focusField(std::string_view field, bool isFocused) override {
    // An empty string stands for "no field focused".
    focused = isFocused ? std::string(field) : "";
    return {};
  }
  platform::Result<void> addPhoto(std::string name, std::string bytes) override {
    photos.push_back({std::move(name), std::move(bytes)});
    return {};
  }
  void setDarkAppearance(bool isDark) override { isDark_ = isDark; }
  // Looks a photo up by the name it was added under, so an upload can be fetched back at
  // /images/<name>; the first photo with that name wins.
  std::optional<ImageData> image(std::string_view name) const override {
    for (const auto& [photoName, bytes] : photos) {
      if (photoName == name) return ImageData{"image/png", bytes};
    }
    return std::nullopt;
  }

  // Public fields are written by the phone's methods on the loop thread and read by tests only
  // through onPhone.
  std::string padding;  // makes every frame this much larger
  std::optional<int> lastOffset;
  std::vector<std::string> keys;
  std::vector<std::string> texts;
  int releases = 0;  // of every held key
  // The test takes its future once, on the loop thread, before any key is held.
  std::promise<void> firstRelease;
  std::string focused;
  std::vector<std::pair<std::string, std::string>> photos;

 private:
  int taps_ = 0;
  bool isDark_ = false;
  std::function<void(const json&)> observer_;
  std::string backEnd_ = "offline responder";
  bool isOffline_ = true;
  std::function<void(const json&)> statusObserver_;
};

// One tab's event stream, read on a thread of its own until `until` has arrived.
class EventStream {
 public:
  // Members are initialised in declaration order, so the flag and the promise exist before reader_
  // starts the thread that uses them through this.
  EventStream(int port, std::string until)
      : reader_(std::async(std::launch::async, [this, port, until = std::move(until)] {
          std::string received;
          httplib::Client c("127.0.0.1", port);
          // Bounds how long a stream whose until text never comes can hold the test.
          c.set_read_timeout(10s);
          c.Get("/events", [&](const char* data, size_t length) {
            received.append(data, length);
            // The first frame event means the server has registered this tab, since it sends the
            // current frame first. The flag keeps the promise from being set twice.
            if (!isConnected_ && received.find("event: frame") != std::string::npos) {
              isConnected_ = true;
              connected_.set_value();
            }
            // Returning false stops httplib's download and closes the connection, so the server
            // sees this tab leave.
            return received.find(until) == std::string::npos;
          });
          // If the stream ended without a frame, because of a timeout or an error, the promise is
          // still fulfilled so waitUntilConnected cannot hang.
          if (!isConnected_) connected_.set_value();
          return received;
        })) {}

  // The server sends the current frame first, so the stream is registered once it has arrived.
  void waitUntilConnected() { connected_.get_future().wait(); }
  // Waits for the reader thread to finish and returns all the text it read.
  std::string received() { return reader_.get(); }

 private:
  bool isConnected_ = false;
  std::promise<void> connected_;
  std::future<std::string> reader_;
};

// A phone and its server on a main thread of their own, as in `lumeno serve`; the test thread is
// the browser. The phone is read only through tasks on that thread.
template <class Phone>
class ServedPhoneTest : public ::testing::Test {
 protected:
  // Runs on the server's thread. Returning null makes SetUp report port -1 and fail.
  virtual std::unique_ptr<Phone> makePhone(platform::RunLoop& loop) = 0;
  virtual WebServerOptions serverOptions() {
    // Port 0 lets the system pick a free port, which server.port() then reports.
    return {.port = 0, .webRoot = defaultWebRoot(), .iconFont = {}, .textFonts = {}};
  }
  virtual WebServerLimits serverLimits() { return {}; }

  void SetUp() override {
    std::promise<int> started;
    // The phone, the server and the loop live on this thread's stack. After loop.run returns, the
    // server is stopped, and at scope exit it is destroyed before the phone it serves.
    main_ = std::thread([this, &started] {
      platform::RunLoop loop;
      auto phone = makePhone(loop);
      if (!phone) return started.set_value(-1);
      WebServer server(loop, serverOptions(), serverLimits());
      auto result = server.start(*phone);
      // Set before the promise is fulfilled, so the test thread sees both pointers once get()
      // returns.
      loop_ = &loop;
      phone_ = phone.get();
      started.set_value(result ? server.port() : -1);
      // A failed start ends the thread without running the loop; SetUp then joins it.
      if (!result) return;
      loop.run();
      server.stop();
    });
    // Blocks until the thread reports a port, or -1 on failure.
    port_ = started.get_future().get();
    // Joined before the assertion so a failed SetUp leaves no joinable thread, since destroying
    // one calls std::terminate.
    if (port_ <= 0) main_.join();
    ASSERT_GT(port_, 0);
  }

  void TearDown() override {
    // Not joinable when SetUp already joined the thread after a failed start.
    if (!main_.joinable()) return;
    // Posting the stop as a task makes run() return on the loop's own thread, and then the thread
    // stops the server.
    loop_->postFromAnyThread([loop = loop_] { loop->stop(); });
    main_.join();
  }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(10s);
    return c;
  }

  // Reads the phone's state on its own thread.
  template <class Read>
  auto onPhone(Read read) {
    // The promise's type is whatever read returns, so every read must return a value. Capturing by
    // reference is used because the caller blocks until the task has run.
    std::promise<decltype(read(*phone_))> value;
    loop_->postFromAnyThread([&] { value.set_value(read(*phone_)); });
    return value.get_future().get();
  }

  int port_ = 0;
  std::thread main_;
  platform::RunLoop* loop_ = nullptr;
  Phone* phone_ = nullptr;
};

class WebServerTest : public ServedPhoneTest<CountingPhone> {
 protected:
  std::unique_ptr<CountingPhone> makePhone(platform::RunLoop&) override {
    return std::make_unique<CountingPhone>();
  }
};

// Checks the page, its security headers, a static script, the current frame and the favicon.
TEST_F(WebServerTest, ServesThePageAndTheCurrentFrame) {
  auto c = client();
  auto page = c.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("/static/app.js"), std::string::npos);
  // No other site may frame the phone, and the page runs no script but its own files.
  EXPECT_EQ(page->get_header_value("X-Frame-Options"), "DENY");
  const std::string policy = page->get_header_value("Content-Security-Policy");
  EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << policy;
  EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << policy;
  // No "unsafe" word anywhere in the policy, such as an unsafe-inline or unsafe-eval source.
  EXPECT_EQ(policy.find("unsafe"), std::string::npos) << policy;

  auto script = c.Get("/static/renderer.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->status, 200);
  EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");

  auto frame = c.Get("/api/frame");
  ASSERT_TRUE(frame);
  EXPECT_EQ(json::parse(frame->body)["root"]["action"], "counter");

  // What a browser asks for by itself, whatever the page names.
  auto icon = c.Get("/favicon.ico");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->status, 200);
  EXPECT_EQ(icon->get_header_value("Content-Type"), "image/svg+xml");
  EXPECT_TRUE(icon->body.starts_with("<svg")) << icon->body.substr(0, 40);
}

// Another user of this computer (uid 65534) reaches nothing of the phone, neither the page, its
// frame and events nor a tap, while the owner's own connections are served. Acting as another
// user needs root.
TEST_F(WebServerTest, AnotherUsersConnectionsAreRefused) {
  // Switching to uid 65534 needs root, so other users skip the test.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can connect as another user";
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  const std::string tap = R"({"action":"counter"})";
  const std::vector<std::string> requests = {
      "GET / HTTP/1.1\r\n" + host + "\r\n",
      "GET /api/frame HTTP/1.1\r\n" + host + "\r\n",
      "GET /events HTTP/1.1\r\n" + host + "\r\n",
      "POST /api/tap HTTP/1.1\r\n" + host + "Content-Type: application/json\r\nContent-Length: " +
          std::to_string(tap.size()) + "\r\n\r\n" + tap,
  };
  for (const auto& request : requests) {
    // Each request is sent from a forked child that first drops to uid 65534. Exit codes report
    // the outcome: 0 refused as expected, 1 answered some other way, 2 could not switch user, 3
    // could not send.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Only what is safe after a fork: no test assertions, _exit with what was seen.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
      RawHttpConnection connection(port_);
      if (!connection.send(request)) ::_exit(3);
      const std::string answer = connection.readAnswer();
      // Counts as refused only with a 403 that also carries the owner-only message.
      const bool isRefused = RawHttpConnection::status(answer) == 403 &&
                             answer.find("only the user who started it") != std::string::npos;
      ::_exit(isRefused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << request;
  }
  // A frame number of 0 shows that the other user's POST /api/tap never became a tap.
  EXPECT_EQ(onPhone([](CountingPhone& phone) { return phone.currentFrame()["frame"]; }), 0)
      << "the tap never reached the phone";

  // The same server still answers a connection made by this process's own user.
  auto frame = client().Get("/api/frame");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->status, 200) << "the owner's own connection";
}

TEST_F(WebServerTest, RefusesPathsOutsideTheWebFolder) {
  auto c = client();
  // Raw and percent-encoded ".." in the static and font paths, a missing file and an unknown image
  // must all give 404.
  for (const char* path :
       {"/static/../web_server.cpp", "/static/%2e%2e/web_server.cpp", "/static/missing.js",
        "/images/none", "/fonts/Inter-%2e%2e.otf", "/fonts/../web_server.cpp"}) {
    auto res = c.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
  }
}

TEST_F(WebServerTest, RefusesRequestsWhoseHostOrOriginIsNotThisServer) {
  const std::string port = std::to_string(port_);
  struct Case {
    std::string host;
    std::string origin;  // none when empty
    int status;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1:" + port, "", 200},
      {"localhost:" + port, "", 200},
      {"127.0.0.1:" + port, "http://127.0.0.1:" + port, 200},
      {"localhost:" + port, "http://localhost:" + port, 200},
      {"evil.example", "", 403},
      {"evil.example:" + port, "", 403},
      {"127.0.0.1.evil.example:" + port, "", 403},
      {"127.0.0.1:" + std::to_string(port_ + 1), "", 403},
      {"127.0.0.1:" + port, "http://evil.example", 403},
      {"127.0.0.1:" + port, "null", 403},
      {"127.0.0.1:" + port, "https://127.0.0.1:" + port, 403},
      {"127.0.0.1:" + port, "http://127.0.0.1:" + port + ".evil.example", 403},
      {"127.0.0.1:" + port, "http://127.0.0.1", 403},
      {"127.0.0.1:" + port, "http://localhost", 403},
      {"127.0.0.1:99999999999", "", 403},
      {"", "", 403},
  };
  auto c = client();
  for (const auto& testCase : cases) {
    httplib::Headers headers = {{"Host", testCase.host}};
    // An empty origin means the Origin header is left out.
    if (!testCase.origin.empty()) headers.emplace("Origin", testCase.origin);
    auto res = c.Post("/api/tap", headers, R"({"action":"counter"})", "application/json");
    ASSERT_TRUE(res) << testCase.host << " " << testCase.origin;
    EXPECT_EQ(res->status, testCase.status) << testCase.host << " " << testCase.origin;
  }
  // Only the allowed posts reached the phone.
  EXPECT_EQ(onPhone([](CountingPhone& phone) { return phone.currentFrame()["frame"].get<int>(); }),
            4);
}

TEST_F(WebServerTest, TapsReachThePhoneAndTheirFramesReachEveryTab) {
  // Two tabs listen; one tap must reach both as a new frame, with the console line it caused.
  EventStream first(port_, "\"frame\":1");
  EventStream second(port_, "\"frame\":1");
  first.waitUntilConnected();
  second.waitUntilConnected();

  auto c = client();
  auto tap = c.Post("/api/tap", R"({"action":"counter","textOffset":3})", "application/json");
  ASSERT_TRUE(tap);
  EXPECT_EQ(tap->status, 200);

  for (auto* stream : {&first, &second}) {
    const std::string events = stream->received();
    EXPECT_NE(events.find("event: status\ndata: {\"backend\":\"offline responder\""),
              std::string::npos);
    // nlohmann::json orders object keys by name, so a frame's data starts with "animation", then
    // "appearance", then "frame".
    EXPECT_NE(events.find("event: frame\ndata: {\"animation\":null,\"appearance\":\"light\","
                          "\"frame\":1,"),
              std::string::npos);
    // The console line caused by the tap comes with its number, 1, being the first line logged
    // since the server started.
    EXPECT_NE(events.find("event: console\ndata: {\"line\":\"tapped 1\",\"number\":1,"),
              std::string::npos);
  }
  // The textOffset of 3 in the tap's body reached the phone.
  EXPECT_EQ(onPhone([](CountingPhone& phone) { return phone.lastOffset; }), 3);
  // A tab opened later (a reload) gets the console's lines so far, numbered as before.
  EventStream later(port_, "\"frame\":1");
  later.waitUntilConnected();
  EXPECT_NE(later.received().find("event: console\ndata: {\"line\":\"tapped 1\",\"number\":1,"),
            std::string::npos)
      << later.received();
}

// The keyboard writes the field's whole text and a notice for every key: a tab opened later
// still gets the lines written before the typing, the field's newest text once and the notice
// once with its count.
TEST_F(WebServerTest, RepeatedConsoleLinesDoNotPushOthersOutOfTheBacklog) {
  // Runs on the loop thread, where the phone logs, and returns 0 only because onPhone needs a
  // value. Numbering: the first line is 1; key k logs CURRENT TEXT as 2+2k and the notice as 3+2k,
  // so the last notice, for k=499, is 1001, and "after the typing" is 1002.
  onPhone([](CountingPhone&) {
    platform::consoleLog("answered by the first request");
    std::string text;
    for (int key = 0; key < 500; ++key) {
      text += 'a';
      platform::consoleLog("CURRENT TEXT: " + text);
      platform::consoleLog("notification received");
    }
    platform::consoleLog("after the typing");
    return 0;
  });
  // Reading stops once a frame event has arrived, so the backlog is expected by then.
  EventStream later(port_, "event: frame");
  const std::string events = later.received();
  auto count = [&](std::string_view needle) {
    std::size_t found = 0;
    // Steps one past each match, so overlapping matches are counted too.
    for (auto at = events.find(needle); at != std::string::npos; at = events.find(needle, at + 1))
      ++found;
    return found;
  };
  EXPECT_EQ(count("\"line\":\"answered by the first request\""), 1u) << events;
  // Only one CURRENT TEXT line is kept: the newest, with 500 letters.
  EXPECT_EQ(count("\"line\":\"CURRENT TEXT: "), 1u);
  EXPECT_EQ(count("\"line\":\"CURRENT TEXT: " + std::string(500, 'a') + "\""), 1u);
  EXPECT_NE(events.find("\"line\":\"notification received\",\"number\":1001,\"repeats\":500,"),
            std::string::npos)
      << events;
  // The lines keep their order: the last one written comes last.
  EXPECT_LT(events.find("notification received"), events.find("after the typing"));
}

// Each tab follows its computer's light or dark setting ("automatic") until the user chooses with
// the switch; then only another choice changes the phone.
TEST_F(WebServerTest, AChosenAppearanceHoldsAgainstTabsThatFollowTheirSystem) {
  auto c = client();
  auto appearance = [&] { return json::parse(c.Get("/api/frame")->body)["appearance"]; };
  auto post = [&](const char* body) {
    auto res = c.Post("/api/appearance", body, "application/json");
    return res ? res->status : 0;
  };
  // Automatic posts follow a tab's system setting until a post without automatic is made. After
  // that, automatic posts are ignored, while a new explicit choice still applies.
  EXPECT_EQ(post(R"({"dark":true,"automatic":true})"), 200);
  EXPECT_EQ(appearance(), "dark");
  EXPECT_EQ(post(R"({"dark":false,"automatic":true})"), 200);
  EXPECT_EQ(appearance(), "light") << "another tab's system setting moves an automatic appearance";
  EXPECT_EQ(post(R"({"dark":true})"), 200);
  EXPECT_EQ(post(R"({"dark":false,"automatic":true})"), 200);
  EXPECT_EQ(appearance(), "dark") << "the user's choice holds";
  EXPECT_EQ(post(R"({"dark":false})"), 200);
  EXPECT_EQ(appearance(), "light");
  // A non-boolean automatic value is refused with 400 and leaves the appearance unchanged.
  EXPECT_EQ(post(R"({"dark":true,"automatic":"yes"})"), 400);
  EXPECT_EQ(appearance(), "light");
}

TEST_F(WebServerTest, AChangeOfBackEndReachesOpenTabsAndLaterOnes) {
  // This stream reads until the new back end's name arrives in a status event.
  EventStream open(port_, "upstream on loopback");
  open.waitUntilConnected();
  onPhone([](CountingPhone& phone) {
    phone.changeBackEnd("upstream on loopback");
    return 0;
  });
  EXPECT_NE(open.received().find(
                "event: status\ndata: {\"backend\":\"upstream on loopback\",\"isOffline\":false}"),
            std::string::npos);

  // A tab opened afterwards starts from the new status, not the one at the start.
  EventStream later(port_, "event: frame");
  const std::string events = later.received();
  EXPECT_NE(events.find("upstream on loopback"), std::string::npos);
  // The old name is absent, so a later tab gets only the newest status and not a history of
  // statuses.
  EXPECT_EQ(events.find("offline responder"), std::string::npos);
}

TEST_F(WebServerTest, MalformedPostsAreRefusedWithAReason) {
  struct Case {
    const char* path;
    const char* body;
    int status;
  };
  // Bad JSON, a wrong shape or a wrong field type gives 400. A tap the phone refuses ("nowhere")
  // gives 409. Keys must be something the key test accepts: a single character, including an
  // accented letter or a joined emoji, or a name like "Escape"; "Esc", "hh", text and an empty key
  // are refused.
  const Case cases[] = {
      {"/api/tap", "not json", 400},
      {"/api/tap", "[1,2]", 400},
      {"/api/tap", R"({"action":7})", 400},
      {"/api/tap", R"({"action":"counter","textOffset":-1})", 400},
      {"/api/tap", R"({"action":"counter","textOffset":"3"})", 400},
      {"/api/tap", R"({"action":"nowhere"})", 409},
      {"/api/key", R"({})", 400},
      {"/api/key", R"({"key":"hh"})", 400},
      {"/api/key", R"({"key":"Hello world"})", 400},
      {"/api/key", R"({"key":""})", 400},
      {"/api/key", R"({"key":"Esc"})", 400},
      {"/api/tap", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]",
       400},
      {"/api/key/down", R"({"key":["Backspace"]})", 400},
      {"/api/key/down", R"({"action":7})", 400},
      {"/api/key", R"({"action":"key.delete"})", 400},
      {"/api/text", R"({"text":5})", 400},
      {"/api/text", R"({"key":"é"})", 400},
      {"/api/focus", R"({"field":null})", 400},
      {"/api/focus", R"({"field":"menu.input","isFocused":"no"})", 400},
      {"/api/appearance", R"({"dark":"yes"})", 400},
  };
  auto c = client();
  for (const auto& testCase : cases) {
    auto res = c.Post(testCase.path, testCase.body, "application/json");
    ASSERT_TRUE(res) << testCase.body;
    EXPECT_EQ(res->status, testCase.status) << testCase.path << " " << testCase.body;
    // Every refusal carries a string error for the browser to show.
    EXPECT_TRUE(json::parse(res->body)["error"].is_string()) << res->body;
  }
  // Still 0, since the "nowhere" tap failed in tap() before the count changed and no other tap was
  // accepted.
  EXPECT_EQ(onPhone([](CountingPhone& phone) { return phone.currentFrame()["frame"].get<int>(); }),
            0);
}

TEST_F(WebServerTest, KeysFocusAndAppearanceReachThePhone) {
  auto c = client();
  // A key or action sent to /api/key/down or /up becomes a hold or release, and "action" bodies
  // there reach holdAction and releaseAction.
  for (const auto& [path, body] : std::vector<std::pair<const char*, const char*>>{
           {"/api/key", R"({"key":"h"})"},
           {"/api/key", R"({"key":"Backspace"})"},
           {"/api/key", R"({"key":"é"})"},
           {"/api/key", R"({"key":"👩‍👩‍👧"})"},
           {"/api/key", R"({"key":"Escape"})"},
           {"/api/key/down", R"({"key":"Backspace"})"},
           {"/api/key/up", R"({"key":"Backspace"})"},
           {"/api/key/down", R"({"action":"key.delete"})"},
           {"/api/key/up", R"({"action":"key.delete"})"},
           {"/api/text", R"({"text":"é🙂"})"},
       }) {
    auto res = c.Post(path, body, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << path << " " << body;
  }
  // With isFocused missing, the field counts as focused.
  ASSERT_TRUE(c.Post("/api/focus", R"({"field":"menu.input"})", "application/json"));
  ASSERT_TRUE(c.Post("/api/appearance", R"({"dark":true})", "application/json"));
  // The list keeps the order in which the posts were sent.
  EXPECT_EQ(onPhone([](CountingPhone& phone) { return phone.keys; }),
            (std::vector<std::string>{"h", "Backspace", "é", "👩‍👩‍👧", "Escape",
                                      "down:Backspace", "up:Backspace", "down:#key.delete",
                                      "up:#key.delete"}));
  EXPECT_EQ(onPhone([](CountingPhone& phone) { return phone.texts; }),
            std::vector<std::string>{"é🙂"});
  EXPECT_EQ(onPhone([](CountingPhone& phone) { return phone.focused; }), "menu.input");
  ASSERT_TRUE(
      c.Post("/api/focus", R"({"field":"menu.input","isFocused":false})", "application/json"));
  // An explicit isFocused false clears the focus.
  EXPECT_EQ(onPhone([](CountingPhone& phone) { return phone.focused; }), "");
  EXPECT_EQ(json::parse(c.Get("/api/frame")->body)["appearance"], "dark");
}

// A tab that is gone can no longer let go of a key it holds down, so the phone lets go itself.
TEST_F(WebServerTest, ATabThatGoesLetsGoOfHeldKeys) {
  // The future is taken on the loop thread before any key is held, so a release cannot be missed.
  auto released = onPhone([](CountingPhone& phone) { return phone.firstRelease.get_future(); });
  auto c = client();
  auto down = c.Post("/api/key/down", R"({"key":"Backspace"})", "application/json");
  ASSERT_TRUE(down);
  EXPECT_EQ(down->status, 200);
  // Holding a key alone releases nothing.
  EXPECT_EQ(onPhone([](CountingPhone& phone) { return phone.releases; }), 0);

  // The stream stops reading at its first frame and hangs up, and that departure is what should
  // make the phone let go.
  EventStream tab(port_, "event: frame");
  tab.waitUntilConnected();
  EXPECT_NE(tab.received().find("event: frame"), std::string::npos);  // and the tab hangs up
  ASSERT_EQ(released.wait_for(10s), std::future_status::ready);
  // No "up:" entry: the key is let go through releaseHeldKeys, not releaseKey.
  EXPECT_EQ(onPhone([](CountingPhone& phone) { return phone.keys; }),
            std::vector<std::string>{"down:Backspace"});
}

TEST_F(WebServerTest, ATextEventHasASmallLimitOfItsOwn) {
  auto c = client();
  // Builds a body of exactly the given size. The wrapper {"text":""} is 11 bytes, so body(16384)
  // holds 16373 letters and body(16385) holds 16374.
  const auto body = [](std::size_t bytes) {
    const std::string frame = R"({"text":""})";
    return R"({"text":")" + std::string(bytes - frame.size(), 'a') + R"("})";
  };
  auto largest = c.Post("/api/text", body(16 * 1024), "application/json");
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->status, 200);
  auto over = c.Post("/api/text", body(16 * 1024 + 1), "application/json");
  ASSERT_TRUE(over);
  EXPECT_EQ(over->status, 413);
  EXPECT_EQ(json::parse(over->body)["error"],
            "A text event is limited to 16 KiB; send longer text in pieces.");
  // Only the body at the limit reached the phone.
  EXPECT_EQ(onPhone([](CountingPhone& phone) { return phone.texts.size(); }), 1u);
}

TEST_F(WebServerTest, UploadsMustBeSmallImagesAndBadOnesLeaveTheServerServing) {
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of the picture";
  // kMaxUploadBytes of filler plus three leading bytes puts this body over the upload limit, and
  // the test expects 413 for it rather than 415.
  const std::string oversized = std::string("\xff\xd8\xff", 3) + std::string(kMaxUploadBytes, 'x');
  struct Case {
    std::string body;
    int status;
  };
  // GIF bytes, an empty body and SVG text are refused with 415; only the body starting with the
  // 8-byte png prefix is accepted.
  const std::vector<Case> cases = {
      {"GIF89a....", 415}, {"", 415},  {"<svg xmlns='http://www.w3.org/2000/svg'/>", 415},
      {oversized, 413},    {png, 200},
  };
  auto c = client();
  for (const auto& testCase : cases) {
    auto res = c.Post("/api/photos?name=bio.png", testCase.body, "image/png");
    ASSERT_TRUE(res) << testCase.status;
    EXPECT_EQ(res->status, testCase.status);
    // Still serving after each refusal.
    auto frame = c.Get("/api/frame");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->status, 200);
  }
  // One photo: only the accepted upload was added.
  EXPECT_EQ(onPhone([](CountingPhone& phone) { return phone.photos.size(); }), 1u);
  auto image = c.Get("/images/bio.png");
  ASSERT_TRUE(image);
  // The photo is served back byte for byte under the name from the query.
  EXPECT_EQ(image->body, png);
}

// Every post but a photo is a small JSON object with a limit and a message of its own, whether its
// body is sent whole or in chunks.
TEST_F(WebServerTest, JsonPostsHaveTheirOwnSmallLimit) {
  // kMaxEventBytes letters plus the JSON around them puts the body just over the limit.
  const std::string oversized = R"({"key":")" + std::string(kMaxEventBytes, 'h') + R"("})";
  auto c = client();
  for (const char* path : {"/api/tap", "/api/key", "/api/focus", "/api/appearance"}) {
    auto res = c.Post(path, oversized, "application/json");
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 413) << path;
    EXPECT_EQ(json::parse(res->body)["error"],
              "Taps, keys and settings are limited to 4 KiB of JSON.");
  }
  // A chunked body has no Content-Length, so the limit has to hold while the chunks are read.
  RawHttpConnection chunked(port_);
  chunked.send("POST /api/key HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
               "\r\nTransfer-Encoding: chunked\r\n\r\n" +
               lumeno::testing::chunkedBody(10, 1024, '['));
  EXPECT_EQ(RawHttpConnection::status(chunked.readAnswer()), 413);
  // The oversized key never reached the phone.
  EXPECT_TRUE(onPhone([](CountingPhone& phone) { return phone.keys; }).empty());
}

// Open tabs, stalled tabs and half-sent requests take no thread from the requests that follow.
TEST_F(WebServerTest, ManyOpenStreamsAndSlowRequestsLeaveOthersServed) {
  std::vector<std::unique_ptr<RawHttpConnection>> open;
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  // Each of the 48 tabs waits for its first frame, so all of them are registered before the next
  // step.
  for (int i = 0; i < 48; ++i) {
    open.push_back(std::make_unique<RawHttpConnection>(port_));
    open.back()->send("GET /events HTTP/1.1\r\n" + host + "\r\n");
    EXPECT_NE(open.back()->readUntil("event: frame").find("event: frame"), std::string::npos);
  }
  // Headers without the closing blank line leave 16 requests half sent and open.
  for (int i = 0; i < 16; ++i) {
    open.push_back(std::make_unique<RawHttpConnection>(port_));
    open.back()->send("POST /api/tap HTTP/1.1\r\n" + host);
  }
  // A fresh request is still answered while all 64 connections stay open.
  auto frame = client().Get("/api/frame");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->status, 200);
}

class SmallWebServerTest : public WebServerTest {
 protected:
  // Two tabs at most, and at most four events queued for each tab.
  WebServerLimits serverLimits() override {
    WebServerLimits limits;
    limits.maxTabs = 2;
    limits.maxQueuedEvents = 4;
    return limits;
  }
};

TEST_F(SmallWebServerTest, TabsAreCappedAndAStalledTabLosesOnlyOldFrames) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  RawHttpConnection oldest(port_);
  oldest.send("GET /events HTTP/1.1\r\n" + host + "\r\n");
  oldest.readUntil("event: frame");
  // A tab that reads almost nothing while frames of 1 MB each are sent.
  RawHttpConnection stalled(port_, 4096);
  stalled.send("GET /events HTTP/1.1\r\n" + host + "\r\n");
  stalled.readUntil("event: frame");
  // At the cap a new tab still gets in: the oldest tab makes room (its page reconnects).
  RawHttpConnection third(port_);
  third.send("GET /events HTTP/1.1\r\n" + host + "\r\n");
  EXPECT_NE(third.readUntil("event: frame").find("event: frame"), std::string::npos);
  const auto closing = std::chrono::steady_clock::now();
  // The evicted oldest tab must be closed by the server within 5 s.
  oldest.readUntilClosed();
  EXPECT_LT(std::chrono::steady_clock::now() - closing, 5s);

  // Makes each frame 1 MB; the size is returned only because onPhone needs a value.
  onPhone([](CountingPhone& phone) { return phone.padding.assign(1024 * 1024, 'p').size(); });
  constexpr int kTaps = 40;
  auto c = client();
  for (int i = 0; i < kTaps; ++i) {
    auto tap = c.Post("/api/tap", R"({"action":"counter"})", "application/json");
    ASSERT_TRUE(tap);
    ASSERT_EQ(tap->status, 200);
  }
  // The last frame arrives; many of those before it never did.
  const std::string received = stalled.readUntil("\"frame\":" + std::to_string(kTaps) + ",");
  ASSERT_NE(received.find("\"frame\":" + std::to_string(kTaps) + ","), std::string::npos);
  std::size_t frames = 0;
  for (std::size_t at = received.find("event: frame"); at != std::string::npos;
       at = received.find("event: frame", at + 1)) {
    ++frames;
  }
  // Fewer than 40 frame events means older queued frames were dropped, as the queue holds only
  // four.
  EXPECT_LT(frames, static_cast<std::size_t>(kTaps));
}

// A web folder with one file of each kind, and the icon font beside it.
class StaticFilesWebServerTest : public WebServerTest {
 protected:
  static std::filesystem::path folder() {
    // Files are written under the folder named by the LUMENO_HOME environment variable.
    return std::filesystem::path(std::getenv("LUMENO_HOME")) / "web-server-static";
  }
  static void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  WebServerOptions serverOptions() override {
    // Each web file contains its own name, so a body check shows which file was served.
    for (const char* name : {"index.html", "a.js", "b.css", "c.png", "d.svg", "e-f_1.html"}) {
      write(folder() / "web" / name, name);
    }
    // This file sits outside the web folder; no response may contain its text.
    write(folder() / "secret.js", "secret");
    write(folder() / "icons.woff2", "woff2 bytes");
    write(folder() / "inter" / "Inter-Bold.otf", "otf bytes");
    write(folder() / "emoji.ttf", "ttf bytes");
    // Fonts are configured by path but served under fixed URLs: the icon font as
    // MaterialIcons-Regular.woff2, text fonts from the folder as Inter-*.otf, and the emoji font
    // as NotoColorEmoji.ttf.
    return {.port = 0,
            .webRoot = folder() / "web",
            .iconFont = folder() / "icons.woff2",
            .textFonts = folder() / "inter",
            .emojiFont = folder() / "emoji.ttf"};
  }
};

TEST_F(StaticFilesWebServerTest, ServesEachKindOfFileAndNothingOutsideTheFolder) {
  struct Case {
    std::string path;
    int status;
    std::string contentType;
    std::string body;
  };
  // Every 404 answers with application/json. Subfolders, a name that is only an extension, extra
  // extensions, fonts that are not present and encoded ".." are all refused.
  const Case cases[] = {
      {"/", 200, "text/html; charset=utf-8", "index.html"},
      {"/static/a.js", 200, "text/javascript; charset=utf-8", "a.js"},
      {"/static/b.css", 200, "text/css; charset=utf-8", "b.css"},
      {"/static/c.png", 200, "image/png", "c.png"},
      {"/static/d.svg", 200, "image/svg+xml", "d.svg"},
      {"/static/e-f_1.html", 200, "text/html; charset=utf-8", "e-f_1.html"},
      {"/fonts/MaterialIcons-Regular.woff2", 200, "font/woff2", "woff2 bytes"},
      {"/fonts/Inter-Bold.otf", 200, "font/otf", "otf bytes"},
      {"/fonts/NotoColorEmoji.ttf", 200, "font/ttf", "ttf bytes"},
      {"/fonts/NotoColorEmoji.ttf.js", 404, "application/json", ""},
      {"/fonts/Inter-Light.otf", 404, "application/json", ""},
      {"/fonts/Inter-..%2f..%2fsecret.js", 404, "application/json", ""},
      {"/fonts/Inter-Bold.otf.js", 404, "application/json", ""},
      {"/static/..%2fsecret.js", 404, "application/json", ""},
      {"/static/%2e%2e%2fsecret.js", 404, "application/json", ""},
      {"/static/sub/a.js", 404, "application/json", ""},
      {"/static/.js", 404, "application/json", ""},
      {"/static/a.js.exe", 404, "application/json", ""},
      {"/static/missing.js", 404, "application/json", ""},
  };
  auto c = client();
  for (const auto& testCase : cases) {
    auto res = c.Get(testCase.path);
    ASSERT_TRUE(res) << testCase.path;
    EXPECT_EQ(res->status, testCase.status) << testCase.path;
    EXPECT_EQ(res->get_header_value("Content-Type"), testCase.contentType) << testCase.path;
    if (testCase.status == 200) {
      EXPECT_EQ(res->body, testCase.body) << testCase.path;
    }
    EXPECT_EQ(res->body.find("secret"), std::string::npos) << testCase.path;
  }
  // The icon font may be cached for 86400 seconds, one day.
  EXPECT_EQ(c.Get("/fonts/MaterialIcons-Regular.woff2")->get_header_value("Cache-Control"),
            "max-age=86400");
}

TEST_F(WebServerTest, AMissingIconFontIs404) {
  // Without an iconFont option, the icon font's URL gives 404.
  auto font = client().Get("/fonts/MaterialIcons-Regular.woff2");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->status, 404);
}

// A main loop that never gets to the request: the server answers 503 by itself.
TEST(WebServerMainLoopTest, ABusyMainLoopIs503) {
  // Tasks posted to this loop never run, so every request that needs the phone waits for
  // mainLoopWait, 100 ms here, and then gets 503.
  platform::RunLoop loop;  // never run
  CountingPhone phone;
  WebServerLimits limits;
  limits.mainLoopWait = 100ms;
  WebServer server(loop, {.port = 0, .webRoot = defaultWebRoot(), .iconFont = {}, .textFonts = {}},
                   limits);
  ASSERT_TRUE(server.start(phone));
  httplib::Client c("127.0.0.1", server.port());
  // The read timeout is well above the 100 ms wait, so a 503 arrives before the client gives up.
  c.set_read_timeout(20s);
  // Both a frame read and an image read go through the loop, so both get 503.
  for (const char* path : {"/api/frame", "/images/x"}) {
    auto res = c.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 503) << path;
    EXPECT_EQ(json::parse(res->body)["error"], "The phone is busy; try again.");
  }
  auto tap = c.Post("/api/tap", R"({"action":"counter"})", "application/json");
  ASSERT_TRUE(tap);
  EXPECT_EQ(tap->status, 503);
}

TEST(WebServerConsoleTest, StopPutsTheConsoleSinkBack) {
  platform::RunLoop loop;
  CountingPhone phone;
  // setSink returns the sink it replaced; here an empty sink is put in, and the old one is kept
  // for the end.
  auto before = platform::Console::shared().setSink({});
  {
    WebServer server(loop,
                     {.port = 0, .webRoot = defaultWebRoot(), .iconFont = {}, .textFonts = {}});
    ASSERT_TRUE(server.start(phone));
    server.stop();
    // Off again, as it was before the server started.
    EXPECT_FALSE(platform::Console::shared().setSink({}));
  }
  // Restores whatever sink the process had before this test.
  platform::Console::shared().setSink(std::move(before));
}

TEST(WebServerStartTest, ABusyPortIsReportedNotThrown) {
  platform::RunLoop loop;
  CountingPhone phone;
  WebServer first(loop, {.port = 0, .webRoot = defaultWebRoot(), .iconFont = {}, .textFonts = {}});
  ASSERT_TRUE(first.start(phone));
  WebServer second(
      loop, {.port = first.port(), .webRoot = defaultWebRoot(), .iconFont = {}, .textFonts = {}});
  // Both bind and start are expected to return an error result with a message rather than throw. A
  // braced list evaluates its elements in order, so bind runs first.
  for (auto result : {second.bind(), second.start(phone)}) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().description,
              "Port " + std::to_string(first.port()) + " on 127.0.0.1 is not free.");
  }
}

}  // namespace
}  // namespace lumeno::sim

namespace lumeno::sim {
namespace {

// The simulated phone itself behind the server: what it refuses, the browser hears about.
class DeviceWebTest : public ServedPhoneTest<Device> {
 protected:
  std::unique_ptr<Device> makePhone(platform::RunLoop& loop) override {
    // Device::create is given no photo directory. A failure is recorded and null is returned, so
    // SetUp fails with port -1.
    auto device = Device::create(loop, {.photoDirectory = {}});
    if (!device) ADD_FAILURE() << device.error().description;
    return device ? std::move(*device) : nullptr;
  }
};

// Reads a whole file from the source tree's tests/fixtures folder in binary mode;
// LUMENO_SOURCE_DIR names that source tree.
std::string fixture(const char* name) {
  std::ifstream file(std::filesystem::path(LUMENO_SOURCE_DIR) / "tests" / "fixtures" / name,
                     std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST_F(DeviceWebTest, ABrokenPictureIsRefusedAndAGoodOneIsServedBack) {
  const std::string picture = fixture("screenshots/chat-light-short.png");
  // Over 1000 bytes, so the 200-byte prefix posted next is a strict, truncated part of the
  // picture.
  ASSERT_GT(picture.size(), 1000u);
  auto c = client();
  // PNG signature, then nothing the decoder can read.
  auto broken = c.Post("/api/photos?name=broken.png", picture.substr(0, 200), "image/png");
  ASSERT_TRUE(broken);
  // The real Device refuses the unreadable picture, which the browser gets as 409 with a reason.
  EXPECT_EQ(broken->status, 409);
  EXPECT_TRUE(json::parse(broken->body)["error"].is_string());
  // The server still answers after the refusal.
  ASSERT_TRUE(c.Get("/api/frame"));

  auto added = c.Post("/api/photos?name=chat.png", picture, "image/png");
  ASSERT_TRUE(added);
  EXPECT_EQ(added->status, 200);
  EXPECT_EQ(onPhone([](Device& device) { return device.photoLibrary().names(); }),
            std::vector<std::string>{"chat.png"});
  // The Device serves added photos at /images/photo:<name>; the broken one was never stored, so
  // its URL gives 404.
  auto served = c.Get("/images/photo:chat.png");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->status, 200);
  EXPECT_EQ(served->get_header_value("Content-Type"), "image/png");
  EXPECT_EQ(served->body, picture);
  EXPECT_EQ(c.Get("/images/photo:broken.png")->status, 404);
}

}  // namespace
}  // namespace lumeno::sim
