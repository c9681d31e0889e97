#pragma once
// A real HTTP server on 127.0.0.1 (ephemeral port) that answers from a script, for tests of
// anything that talks HTTP. Every request is recorded; replies are handed out in the order they
// were scripted, whatever the method or path. A reply can also hang: the server then keeps the
// connection open without answering until the server is destroyed (for time-out tests).

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fakes/unused_loopback_port.h"

namespace lumeno::testing {

struct ScriptedReply {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  bool isHanging = false;    // never answer
  bool isHeld = false;       // answer only once release() is called
  httplib::Headers headers;  // extra response header fields
  // When not empty, the body is sent in these pieces instead, chunked, each after its pause; with
  // `isCutAfterPieces` the connection then closes without the end of the chunked body.
  std::vector<std::pair<std::chrono::milliseconds, std::string>> pieces;
  bool isCutAfterPieces = false;

  static ScriptedReply with(int status, std::string body,
                            std::string contentType = "application/json") {
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
  }
  // An event stream of these pieces, each `pause` after the one before.
  static ScriptedReply streamed(std::vector<std::string> texts,
                                std::chrono::milliseconds pause = std::chrono::milliseconds(0),
                                std::string contentType = "text/event-stream") {
    ScriptedReply reply;
    reply.contentType = std::move(contentType);
    for (auto& text : texts) reply.pieces.emplace_back(pause, std::move(text));
    return reply;
  }
  static ScriptedReply hanging() {
    ScriptedReply reply;
    reply.isHanging = true;
    return reply;
  }
};

struct ReceivedRequest {
  std::string method;
  std::string path;
  httplib::Headers headers;  // names compare case-insensitively
  std::string body;
  int remotePort = 0;  // the same port twice means the connection was reused

  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

class ScriptedHttpServer {
 public:
  // Idle kept-alive connections hold up the server's shutdown for seconds (the library waits out
  // its keep-alive time), so by default every answer closes its connection.
  enum class Connections { closeEach, keepAlive };

  explicit ScriptedHttpServer(Connections connections = Connections::closeEach) {
    server_.set_keep_alive_max_count(connections == Connections::keepAlive ? 1000 : 1);
    server_.set_payload_max_length(64 * 1024 * 1024);
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
      answer(request, response);
    };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.Put(".*", handler);
    server_.Delete(".*", handler);
    server_.Patch(".*", handler);
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the scripted server could not bind to 127.0.0.1");
    // The socket already listens, so connections made before the thread accepts simply queue.
    thread_ = std::thread([this] {
      server_.listen_after_bind();
      hasStoppedListening_ = true;
    });
    // The server ignores stop() until it runs, so the destructor could otherwise wait forever.
    while (!server_.is_running() && !hasStoppedListening_) std::this_thread::yield();
  }

  ~ScriptedHttpServer() {
    {
      std::lock_guard lock(mutex_);
      isClosing_ = true;
    }
    released_.notify_all();
    server_.stop();
    thread_.join();
  }

  ScriptedHttpServer(const ScriptedHttpServer&) = delete;
  ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

  // Queues `reply` for the next `times` requests. Unscripted requests get a 599 with an empty body.
  void enqueue(ScriptedReply reply, int times = 1) {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < times; ++i) replies_.push_back(reply);
  }

  // Lets the held replies answer.
  void release() {
    std::lock_guard lock(mutex_);
    isReleased_ = true;
    released_.notify_all();
  }

  int port() const { return port_; }
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

  std::vector<ReceivedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // Blocks until `count` requests have arrived (the hanging ones included); true when they did.
  // The wait is bounded so a broken test fails instead of hanging the suite.
  bool waitForRequests(std::size_t count) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::seconds(30),
                             [&] { return requests_.size() >= count; });
  }

 private:
  void answer(const httplib::Request& request, httplib::Response& response) {
    std::unique_lock lock(mutex_);
    requests_.push_back(
        {request.method, request.path, request.headers, request.body, request.remote_port});
    arrived_.notify_all();
    ScriptedReply reply = ScriptedReply::with(599, "", "text/plain");
    if (!replies_.empty()) {
      reply = replies_.front();
      replies_.pop_front();
    }
    if (reply.isHanging || reply.isHeld) {
      released_.wait(lock, [&] { return isClosing_ || (reply.isHeld && isReleased_); });
      if (isClosing_) {
        response.status = 503;
        return;
      }
    }
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) response.set_header(name, value);
    if (reply.pieces.empty()) return response.set_content(reply.body, reply.contentType.c_str());
    lock.unlock();
    response.set_chunked_content_provider(
        reply.contentType, [this, reply](std::size_t, httplib::DataSink& sink) {
          for (const auto& [pause, text] : reply.pieces) {
            std::unique_lock wait(mutex_);
            if (released_.wait_for(wait, pause, [&] { return isClosing_; })) return false;
            wait.unlock();
            if (!sink.write(text.data(), text.size())) return false;
          }
          if (reply.isCutAfterPieces) return false;  // the connection ends without the last chunk
          sink.done();
          return true;
        });
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> hasStoppedListening_ = false;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::condition_variable released_;
  std::deque<ScriptedReply> replies_;
  std::vector<ReceivedRequest> requests_;
  bool isClosing_ = false;
  bool isReleased_ = false;
};

}  // namespace lumeno::testing
