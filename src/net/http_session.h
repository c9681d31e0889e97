#pragma once
// One client connection of the server: requests one after another, or one event stream. Only the
// server's own files include this.
//
// The same session serves a TCP socket and Beast's in-memory test stream (the fuzzers' connection),
// so that what is fuzzed is what serves clients. It keeps its deadlines with a timer of its own.

#include <array>
#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <memory>
#include <optional>

#include "net/http_server_core.h"

namespace lumeno::net::detail {

// `Stream`: tcp::socket or beast::test::stream, the two instantiated.
template <class Stream>
class Session final : public Connection, public std::enable_shared_from_this<Session<Stream>> {
 public:
  Session(HttpServer::Core& core, Stream stream);
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void start();
  void closeLater() override;

 private:
  std::shared_ptr<Session> self() { return this->shared_from_this(); }
  std::weak_ptr<Session> weakSelf() { return this->weak_from_this(); }
  // Closes the connection unless what follows (a head, a body, a write) is done within `limit`.
  void expireAfter(std::chrono::milliseconds limit);
  void expireNever();
  void readHead();
  void waitForRequest();
  void readHeadBytes();
  void onHead(beast::error_code error);
  bool isServed();
  void readBody();
  void readMoreBody();
  bool claimBody(std::size_t total);
  void endBody();
  void refuseBroken(beast::error_code error);
  void dispatch();
  // Runs `work` with the session on its strand, from any thread, while both it and the server
  // live. Only weak pointers are kept until then, so the application's handles (responders,
  // event streams) may outlive the server and its I/O context.
  template <class Work>
  static void onSession(const std::weak_ptr<HttpServer::Core>& core, std::weak_ptr<Session> weak,
                        Work work);
  std::shared_ptr<HttpEventStream> openStream();
  void answer(HttpServerResponse response);
  void refuse(HttpServerResponse response);
  enum class After { readNext, close, discardAndClose };
  void write(http::response<http::string_body> message, After after);
  void discardAndClose();
  void discard();
  void close();
  // `entry`: the stream's place in the server's open streams.
  void beginStream(std::shared_ptr<EventStreamSink> sink, std::uint64_t entry);
  void watchForClose();
  void keepAlive();
  void flushEvents();
  void endStream();

  HttpServer::Core& core_;
  Stream stream_;
  asio::steady_timer deadline_;
  beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  const HttpRoute* route_ = nullptr;
  HttpServerRequest request_;
  std::shared_ptr<BodyClaim> bodyClaim_;         // of the body being received or handled
  std::optional<std::uint64_t> receivingEntry_;  // in the server's bodies being received
  bool keepAlive_ = false;
  asio::steady_timer answerTimer_;
  asio::steady_timer keepAliveTimer_;
  asio::steady_timer::time_point lastSent_{};  // of the stream's head or last message
  std::shared_ptr<EventStreamSink> sink_;
  std::optional<std::uint64_t> idleEntry_;    // in the server's idle sessions
  std::optional<std::uint64_t> streamEntry_;  // in the server's streams
  std::optional<bool> isServed_;              // asked at the first request, once
  bool isWriting_ = false;
  std::array<char, 4096> scratch_{};
  std::size_t discarded_ = 0;
};

}  // namespace lumeno::net::detail
