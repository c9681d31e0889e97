#pragma once
// Serves the simulated phone to a browser on 127.0.0.1: the page and its scripts, the frames and
// console lines as server-sent events, and input posted back as JSON.
//
// Requests reach the phone only as tasks on the main run loop; the server's one thread does not
// wait for them, and answers 503 when the loop does not get to one in time. Requests whose Host or
// Origin is not this loopback server are refused (DNS rebinding, cross-site posts). Photo uploads
// are limited to 20 MiB of PNG or JPEG, every other post to a few KiB of JSON.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/error.h"
#include "platform/run_loop.h"
#include "sim/web_phone.h"

namespace lumeno::sim {

inline constexpr std::size_t kMaxUploadBytes = 20 * 1024 * 1024;
// A tap, a key or a setting: a small JSON object.
inline constexpr std::size_t kMaxEventBytes = 4 * 1024;

// The colour emoji font from the system's fonts: answers with emoji show them, not boxes.
std::filesystem::path defaultEmojiFont();

struct WebServerOptions {
  int port = 8080;                  // 0 picks a free port
  std::filesystem::path webRoot;    // index.html, app.js, ...
  std::filesystem::path iconFont;   // MaterialIcons-Regular.woff2
  std::filesystem::path textFonts;  // the folder of Inter-Regular.otf and its other weights
  std::filesystem::path emojiFont = defaultEmojiFont();  // NotoColorEmoji.ttf
  // The phone's appearance was chosen at the start (`serve --dark`): tabs that follow their
  // computer's light or dark setting do not change it, only the panel's switch does.
  bool isAppearanceChosen = false;
};

struct WebServerLimits {
  std::chrono::milliseconds mainLoopWait = std::chrono::seconds(10);  // then 503
  std::size_t maxTabs = 256;          // open event streams; more get 503
  std::size_t maxQueuedEvents = 256;  // per tab that reads too slowly; the oldest go first
};

class WebServer {
 public:
  // `loop` must outlive the server.
  WebServer(platform::RunLoop& loop, WebServerOptions options, WebServerLimits limits = {});
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Takes the port on 127.0.0.1, so that a busy port is known before anything else starts.
  platform::Result<void> bind();
  // Binds if that is not done yet, and serves `phone` on a thread of its own until stop(). Call
  // on the main thread; `phone` must outlive the server.
  platform::Result<void> start(WebPhone& phone);
  void stop();
  int port() const;
  std::string url() const;

  // Serves one client over an in-memory connection (fuzzing); see
  // net::HttpServer::serveInMemory. Call after start(), and run the main loop meanwhile.
  void serveInMemory(std::string bytes, std::function<void(std::string)> onClosed);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Where the page's files are: $LUMENO_WEB_ROOT, else the installed copy, else the source tree's
// src/sim/web.
std::filesystem::path defaultWebRoot();
// The Material Icons font from the system's fonts.
std::filesystem::path defaultIconFont();
// The Inter fonts from the system's fonts: every browser draws the phone's text with the same
// metrics.
std::filesystem::path defaultTextFonts();

}  // namespace lumeno::sim
