#pragma once
// What a server shares with its connections, and what it decides from a request's head alone.
// Only the server's own files include this: they alone see Boost.Asio and Boost.Beast, which are
// heavy to compile.

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/http.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "net/http_body_budget.h"
#include "net/http_server.h"

namespace lumeno::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Parser = http::request_parser<http::string_body>;

namespace detail {

// A client connection as the server's caps see it, whatever stream carries it.
class Connection {
 public:
  virtual ~Connection() = default;
  // Closes the connection on its own executor: from the listener or another connection, when a
  // cap is reached.
  virtual void closeLater() = 0;
};

// Connections in the order they entered a state (waiting for a request, streaming), so that the
// oldest is closed first when a cap is reached. Thread-safe.
class OldestFirst {
 public:
  std::uint64_t add(std::weak_ptr<Connection> connection);
  // False when the entry was taken already: its connection is being closed.
  bool remove(std::uint64_t entry);
  // The oldest connection still alive, taken out; none when there is none.
  std::shared_ptr<Connection> takeOldest();

 private:
  std::mutex mutex_;
  std::uint64_t next_ = 1;
  std::map<std::uint64_t, std::weak_ptr<Connection>> entries_;
};

// The event streams open, by client, so that the caps hold without closing a stream that cannot
// come back: only streams that reconnect on their own make room. Thread-safe.
class OpenStreams {
 public:
  struct Admission {
    std::uint64_t entry = 0;  // 0: refused
    int refusalStatus = 0;    // 503 at the server's cap, 429 at the client's
    // The stream that made room, to close; its entry is gone already.
    std::shared_ptr<Connection> makesRoom;
  };
  // Admits a stream of `client` within `maxTotal` streams in all and `maxPerClient` of that
  // client's, by taking out the oldest reconnecting stream (the client's own, at its cap) when a
  // cap is reached; refuses it when there is none to take.
  Admission admit(const std::string& client, bool isReconnecting,
                  std::weak_ptr<Connection> connection, std::size_t maxTotal,
                  std::size_t maxPerClient);
  void remove(std::uint64_t entry);

 private:
  struct Entry {
    std::string client;
    bool isReconnecting = false;
    std::weak_ptr<Connection> connection;
  };
  void remove(std::map<std::uint64_t, Entry>::iterator entry);  // with the mutex held
  std::mutex mutex_;
  std::uint64_t next_ = 1;
  std::map<std::uint64_t, Entry> entries_;  // oldest first
  std::map<std::string, std::size_t> perClient_;
};

struct Exchange {
  std::atomic<bool> isAnswered = false;
  std::function<void(HttpServerResponse)> deliver;
  std::function<std::shared_ptr<HttpEventStream>(EventStreamKind)> openStream;

  // True for the first caller only.
  bool claim() { return !isAnswered.exchange(true); }
};

// `response` as Beast writes it.
http::response<http::string_body> toBeast(HttpServerResponse response, bool keepAlive);

}  // namespace detail

struct HttpServer::Core : std::enable_shared_from_this<HttpServer::Core> {
  Core(HttpServerOptions o, std::vector<HttpRoute> r);

  const HttpServerOptions options;
  const std::vector<HttpRoute> routes;
  const detail::ErrorAnswers answers;
  std::size_t largestBody = 0;
  std::atomic<int> port = 0;
  std::atomic<std::size_t> connections = 0;
  detail::OldestFirst idleSessions;  // waiting for a request's first byte
  detail::OpenStreams streams;
  detail::BodiesBeingReceived<detail::Connection> receivingBodies;
  // Bytes claimed by the bodies being received or handled, and bytes of events waiting for their
  // streams; both may outlive the server.
  std::shared_ptr<std::atomic<std::size_t>> bodyBytesInFlight =
      std::make_shared<std::atomic<std::size_t>>(0);
  std::shared_ptr<std::atomic<std::size_t>> eventBytesQueued =
      std::make_shared<std::atomic<std::size_t>>(0);

  std::mutex mutex;  // guards isStopped against posts from other threads
  bool isStopped = false;
  // After what the connections use: the context goes first, and with it the connections it holds.
  std::optional<asio::io_context> io{std::in_place};
  std::optional<tcp::acceptor> acceptor;
  std::optional<asio::steady_timer> acceptRetry;
  std::vector<std::thread> threads;

  // Runs `work` on `executor` unless the server has stopped. Callable from any thread.
  template <class Executor, class Work>
  void post(const Executor& executor, Work work) {
    std::lock_guard lock(mutex);
    if (!isStopped) asio::post(executor, std::move(work));
  }

  // Runs `work` on an I/O thread unless the server has stopped. The context's own executor is a
  // plain pointer: a call kept by a handle that outlives the server (a responder, an event stream
  // the application holds past stop()) pins nothing that dies with the context.
  template <class Work>
  void postToContext(Work work) {
    std::lock_guard lock(mutex);
    if (!isStopped) asio::post(io->get_executor(), std::move(work));
  }

  struct Admission {
    const HttpRoute* route = nullptr;
    HttpServerRequest request;
    std::optional<HttpServerResponse> refusal;
  };
  // Everything decided by the head alone: Host and Origin, the route, the declared body size.
  Admission admit(const Parser::value_type& head, bool isDeclaredTooLarge) const;

  std::shared_ptr<detail::BodyClaim> newBodyClaim() const {
    return std::make_shared<detail::BodyClaim>(bodyBytesInFlight, options.maxBodyBytesInFlight);
  }
  void newParser(std::optional<Parser>& parser) const;
  // The answer to a head or body that cannot be parsed (400, 431); none for a timeout or a client
  // that has gone.
  std::optional<HttpServerResponse> answerToBroken(const beast::error_code& error) const;

  void accept();
};

}  // namespace lumeno::net
