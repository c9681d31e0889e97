// Any bytes as all that one client sends to the simulator's web server, with a small phone behind
// it on this thread's main loop: the server's real session reads them (pages, frames, event
// streams, keep-alive, pipelining) over an in-memory connection. Nothing may crash or hang, the
// server sends nothing but whole HTTP answers, none a 500, and the phone sees only well-formed
// calls.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/run_loop.h"
#include "platform/unicode_text.h"
#include "sim/web_server.h"
#include "support/http_answers.h"

namespace {

using namespace lumeno;

class FuzzPhone : public sim::WebPhone {
 public:
  nlohmann::json currentFrame() const override { return {{"frame", taps_}, {"root", nullptr}}; }
  void setFrameObserver(std::function<void(const nlohmann::json&)> observer) override {
    observer_ = std::move(observer);
  }
  nlohmann::json status() const override { return {{"backend", "fuzz"}, {"isOffline", true}}; }
  void setStatusObserver(std::function<void(const nlohmann::json&)>) override {}
  platform::Result<void> tap(std::string_view action, std::optional<int> offset) override {
    if (offset && *offset < 0) __builtin_trap();
    if (action != "tap") return platform::fail("ui", 1, "Nothing to tap there.");
    ++taps_;
    if (observer_) observer_(currentFrame());
    return {};
  }
  platform::Result<void> pressKey(std::string_view key) override {
    if (key != "Backspace" && key != "Enter" && key != "Shift" && platform::graphemeCount(key) != 1)
      __builtin_trap();
    return {};
  }
  platform::Result<void> holdKey(std::string_view key) override { return pressKey(key); }
  platform::Result<void> releaseKey(std::string_view key) override { return pressKey(key); }
  platform::Result<void> holdAction(std::string_view action) override {
    return tap(action, std::nullopt);
  }
  platform::Result<void> releaseAction(std::string_view action) override {
    return tap(action, std::nullopt);
  }
  void releaseHeldKeys() override {}
  platform::Result<void> insertText(std::string_view text) override {
    if (text.size() > 16 * 1024) __builtin_trap();
    return {};
  }
  platform::Result<void> focusField(std::string_view, bool) override { return {}; }
  platform::Result<void> addPhoto(std::string, std::string bytes) override {
    if (bytes.size() > sim::kMaxUploadBytes) __builtin_trap();
    return platform::fail("PhotoLibrary", 1, "not an image");
  }
  void setDarkAppearance(bool) override {}
  std::optional<sim::ImageData> image(std::string_view) const override { return std::nullopt; }

 private:
  int taps_ = 0;
  std::function<void(const nlohmann::json&)> observer_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::RunLoop loop;
  static FuzzPhone phone;
  static sim::WebServer* server = [] {
    auto* started = new sim::WebServer(
        loop, {.port = 0, .webRoot = sim::defaultWebRoot(), .iconFont = sim::defaultIconFont()});
    if (!started->start(phone)) __builtin_trap();
    return started;
  }();
  // The phone answers on this thread's loop: it runs until the server closes the connection.
  std::optional<std::string> sent;
  server->serveInMemory(
      std::string(reinterpret_cast<const char*>(data), size),
      [&sent, poster = loop.poster()](std::string answer) {
        poster.post([&sent, answer = std::move(answer)]() mutable { sent = std::move(answer); });
      });
  if (!loop.runUntil([&] { return sent.has_value(); }, std::chrono::minutes(1))) __builtin_trap();
  fuzz::requireHttpAnswers(*sent);
  return 0;
}
