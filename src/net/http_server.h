#pragma once
// A small HTTP/1.1 server for the embedded back ends and the simulator's display.
//
// A few I/O threads serve every connection (no thread waits on an idle or slow client). The server
// itself enforces what every route needs: the Host and Origin rules, a body limit per route that
// counts the whole body however it is framed (refused with 413 before it is buffered), a deadline
// for the request head and one for the body, a budget for the bodies of all requests in flight, a
// cap on connections and on event streams (in all and per client), 404 and 405 for unknown paths
// and methods. Handlers run on an I/O thread and must not block: they answer through their
// HttpResponder, from any thread, at once or later (after a main-loop task or an upstream request);
// one that has not answered within `answerDeadline` is answered for them.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_error_answers.h"
#include "net/http_event_stream.h"
#include "net/http_headers.h"
#include "net/http_host_rules.h"
#include "net/tcp_socket_owner.h"
#include "platform/error.h"

namespace lumeno::net {

struct HttpServerRequest {
  std::string method;    // "GET", "POST", ...
  std::string path;      // percent-decoded, without the query
  std::string query;     // as sent, after "?"
  std::string wildcard;  // what the route's "*" stood for
  HttpHeaders headers;
  std::string body;
  // The address of the connection's other end ("127.0.0.1", "::1"): the client, or a proxy in
  // front of it; empty when the request came without a socket.
  std::string peerAddress;

  // The form-decoded value of query parameter `name`, if present.
  std::optional<std::string> queryValue(std::string_view name) const;
};

namespace detail {
struct Exchange;
}  // namespace detail

// What the server may do with an event stream when its caps are reached.
enum class EventStreamKind {
  // Carries one answer that its client cannot take up again where it ended (a streamed
  // completion): never closed to make room; at a cap the newcomer is refused instead.
  answer,
  // A browser's EventSource, which opens itself again when it is closed: at a cap the oldest of
  // these makes room for the newcomer.
  reconnecting,
};

// Answers one request, once, from any thread; copies share the request, and later answers are
// ignored (as are answers for a client that has gone).
class HttpResponder {
 public:
  void send(HttpServerResponse response) const;
  // Answers with an event stream ("text/event-stream") that stays open; none when a cap on
  // streams is reached and no reconnecting stream can make room (the client then gets 503 at the
  // server's cap, 429 at its own).
  std::shared_ptr<HttpEventStream> openEventStream(
      EventStreamKind kind = EventStreamKind::answer) const;

  explicit HttpResponder(std::shared_ptr<detail::Exchange> exchange)
      : exchange_(std::move(exchange)) {}

 private:
  std::shared_ptr<detail::Exchange> exchange_;
};

using HttpHandler = std::function<void(HttpServerRequest& request, HttpResponder responder)>;

struct HttpRoute {
  std::string method;  // "GET", "POST", ...
  // The decoded path: exactly this, or, ending in "*", anything that begins with the rest (what the
  // "*" stands for is the request's `wildcard`).
  std::string path;
  HttpHandler handler;
  std::size_t maxBodyBytes = 0;
  std::string tooLargeMessage = "The request body is too large.";  // the 413 answer's message
};

struct HttpServerOptions {
  std::string address = "127.0.0.1";
  int port = 0;  // 0: an ephemeral port, read back with port()
  // Host names served besides the loopback ones (127.0.0.1, localhost, [::1] on this port), e.g.
  // the public names of a deployed service. Requests for any other Host are refused with 403, as
  // are those with an Origin that is not one of these.
  std::vector<std::string> publicHostNames;
  int threads = 1;
  std::size_t maxHeaderBytes = 16 * 1024;
  // A connection waiting for a request's first byte (a new one, or kept alive after an answer)
  // is closed after `idleDeadline`; from that byte on the head has `headDeadline`, then the body
  // `bodyDeadline`, each for the whole of it however it trickles in.
  std::chrono::milliseconds idleDeadline = std::chrono::seconds(5);
  std::chrono::milliseconds headDeadline = std::chrono::seconds(10);
  std::chrono::milliseconds bodyDeadline = std::chrono::seconds(60);
  std::chrono::milliseconds answerDeadline = std::chrono::seconds(10);
  int answerDeadlineStatus = 503;
  std::string answerDeadlineMessage = "The server is busy; try again.";
  // Per write to a client: one that does not read, an event stream's among them, is closed.
  std::chrono::milliseconds writeDeadline = std::chrono::seconds(30);
  // At the cap a new connection closes the one that has waited longest for a request, or, when
  // every connection is busy with one, is closed at once.
  std::size_t maxConnections = 1024;
  // What the bodies of all requests being received or handled may hold together: a body claims
  // what has arrived of it, until it is answered. When a body would pass the budget, the slowest
  // body being received (of those at least `slowBodyAge` old) is dropped to make room; with none
  // to drop, the body is refused with 503. So parallel uploads cannot exhaust memory, slow ones
  // hold only what they sent, and a crowd of slow ones cannot keep others out.
  std::size_t maxBodyBytesInFlight = 64 * 1024 * 1024;
  std::chrono::milliseconds slowBodyAge = std::chrono::seconds(2);
  // At the cap a new stream closes the oldest reconnecting one (a browser's EventSource opens it
  // again); with none open it is refused. A stream that carries an answer is never closed to make
  // room.
  std::size_t maxEventStreams = 256;
  // What one client (client_address.h: its address, an IPv6 client's /64 network) may hold of
  // them: past it, its own oldest reconnecting stream makes room, or the newcomer is refused.
  std::size_t maxEventStreamsPerClient = 16;
  // The proxies in front of the server whose "X-Forwarded-For" names the client.
  std::vector<std::string> trustedProxies;
  // What a stream that reads too slowly keeps of what it has not been sent: the oldest go first.
  std::size_t maxQueuedEvents = 256;
  std::size_t maxQueuedEventBytes = 1024 * 1024;
  // A stream that has carried nothing for this long gets a comment, so that proxies keep it.
  std::chrono::milliseconds eventKeepAlive = std::chrono::seconds(15);
  std::string forbiddenMessage = "Only clients of this server may talk to it.";  // the 403's
  // When set, asked once for each connection over a socket, at its first request, with the
  // socket's two ends (this server's, then the client's): every request of a connection it
  // refuses, or whose ends cannot be told, is answered 403 with `refusedConnectionMessage`, and
  // the connection closed.
  std::function<bool(const TcpEnd& local, const TcpEnd& peer)> acceptsConnection;
  std::string refusedConnectionMessage = "This server does not serve this connection.";
  // The body of the server's own error answers (403, 404, 405, 413, ...) in the service's shape.
  std::function<HttpServerResponse(int status, const std::string& message)> errorResponse;
};

class HttpServer {
 public:
  HttpServer(HttpServerOptions options, std::vector<HttpRoute> routes);
  ~HttpServer();  // stops
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Takes the address and port; fails when they cannot be bound. Idempotent.
  platform::Result<void> bind();
  // Binds if not done yet, then serves on the I/O threads until stop().
  platform::Result<void> start();
  // Closes every connection and joins the I/O threads. Idempotent.
  void stop();
  int port() const;
  // The bytes that the bodies of requests being received or handled hold now.
  std::size_t bodyBytesInFlight() const;
  // The bytes of event messages waiting for their streams now.
  std::size_t eventBytesQueued() const;

  // Serves one client over an in-memory connection instead of a socket, through the same session
  // as every socket's: the client sends `bytes`, then ends its side. `onClosed` gets, on an I/O
  // thread, all that the server sent by the time it closed the connection. For fuzzing; call
  // after start().
  void serveInMemory(std::string bytes, std::function<void(std::string)> onClosed);

  struct Core;  // the implementation's state, shared with its connections

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace lumeno::net
