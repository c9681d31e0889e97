/*
 * Wraps a shared Core in a listening server: bind opens the acceptor, start queues the first
 * accept and runs the io context on its threads, and stop halts io, joins the threads and drops
 * acceptor and io. Accepted sockets become detail::Session objects, which count themselves in
 * Core. answerBytes takes one request from a byte string with no socket through the same
 * admission, body-limit, body-budget and handler steps. A stopped server refuses to start again.
 */
#include "platform/http_server.h"

// The listener: binds, accepts connections within the cap and runs the I/O threads.
#include <boost/asio/strand.hpp>
#include <sstream>

#include "platform/http_server_core.h"
#include "platform/http_session.h"

namespace lumeno::platform {

namespace {

constexpr auto kAcceptRetryDelay = std::chrono::milliseconds(50);

}  // namespace

void HttpServer::Core::accept() {
  acceptor->async_accept(
      net::make_strand(*io), [this](beast::error_code error, tcp::socket socket) {
        // operation_aborted means the acceptor was closed; returning without re-arming ends the
        // accept loop.
        if (error == net::error::operation_aborted) return;
        if (error) {  // out of descriptors, say: try again shortly rather than spin
          acceptRetry->expires_after(kAcceptRetryDelay);
          // Only a wait that completes without error re-arms accept.
          acceptRetry->async_wait([this](beast::error_code e) {
            if (!e) accept();
          });
          return;
        }
        // At the cap the connection that has waited longest for a request makes room; when all
        // are busy with one, the new connection is closed.
        if (connections < options.maxConnections) {
          // Created through make_shared because the session keeps itself alive through its own
          // pending handlers.
          std::make_shared<detail::Session>(*this, std::move(socket))->start();
        } else if (auto idle = idleSessions.takeOldest()) {
          detail::Session::closeLater(idle);
          std::make_shared<detail::Session>(*this, std::move(socket))->start();
        }
        accept();
      });
}

HttpServer::HttpServer(HttpServerOptions options, std::vector<HttpRoute> routes)
    : core_(std::make_shared<Core>(std::move(options), std::move(routes))) {}

HttpServer::~HttpServer() {
  stop();
}

Result<void> HttpServer::bind() {
  Core& core = *core_;
  // Once an acceptor exists, later calls, including the one inside start, succeed without binding
  // again.
  if (core.acceptor) return {};
  const std::string where = core.options.address + ":" + std::to_string(core.options.port);
  beast::error_code error;
  const auto address = net::ip::make_address(core.options.address, error);
  if (error) return fail("HttpServer", 1, "\"" + core.options.address + "\" is not an address.");
  tcp::acceptor acceptor(*core.io);
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(core.options.port));
  // SO_REUSEADDR for quick restarts, and no SO_REUSEPORT: a second server on a busy port must fail
  // instead of silently sharing it.
  acceptor.open(endpoint.protocol(), error);
  if (!error) acceptor.set_option(net::socket_base::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  // The first failing step leaves error set, so the later steps are skipped and one message
  // reports it.
  if (!error) acceptor.listen(net::socket_base::max_listen_connections, error);
  if (error) return fail("HttpServer", 2, "Cannot listen on " + where + ": " + error.message());
  // Read back from the socket so that port 0, which asks the system for any free port, reports the
  // one it chose.
  core.port = acceptor.local_endpoint().port();
  core.acceptor.emplace(std::move(acceptor));
  core.acceptRetry.emplace(*core.io);
  return {};
}

Result<void> HttpServer::start() {
  Core& core = *core_;
  if (!core.threads.empty()) return {};
  {
    std::lock_guard lock(core.mutex);
    if (core.isStopped) return fail("HttpServer", 3, "A stopped server cannot start again.");
  }
  if (auto bound = bind(); !bound) return bound;
  // The accept is queued before the threads start, so io has work and run does not return at once.
  core.accept();
  // A threads option of zero or less still gets one thread.
  for (int i = 0; i < std::max(1, core.options.threads); ++i) {
    core.threads.emplace_back([&core] { core.io->run(); });
  }
  return {};
}

void HttpServer::stop() {
  Core& core = *core_;
  {
    std::lock_guard lock(core.mutex);
    if (core.isStopped) return;
    core.isStopped = true;
  }
  // Stopping io makes run return on every thread, so the joins below finish.
  core.io->stop();
  for (auto& thread : core.threads) thread.join();
  core.threads.clear();
  core.acceptRetry.reset();
  core.acceptor.reset();
  core.io.reset();  // closes every connection; their event streams report closed
}

int HttpServer::port() const {
  return core_->port;
}

std::size_t HttpServer::bodyBytesInFlight() const {
  return *core_->bodyBytesInFlight;
}

std::size_t HttpServer::eventBytesQueued() const {
  return *core_->eventBytesQueued;
}

// Answers one request given as raw bytes: at most one answer goes to onAnswer, and none for an
// incomplete request or a broken one that answerToBroken leaves unanswered.
void HttpServer::answerBytes(std::string_view bytes, std::function<void(std::string)> onAnswer) {
  Core& core = *core_;
  auto send = [onAnswer](HttpServerResponse response, bool keepAlive) {
    std::ostringstream out;
    out << detail::toBeast(std::move(response), keepAlive);
    onAnswer(out.str());
  };
  std::optional<Parser> parser;
  core.newParser(parser);
  // Not eager while the head is read, so put stops at the end of the head and the route's body
  // limit is set before any body byte is parsed.
  parser->eager(false);
  beast::error_code error;
  // Feeds `bytes` until `isEnough`; false when they end first (an incomplete request, which a
  // socket would cut off at its deadline without an answer).
  auto feed = [&](auto isEnough) {
    while (!isEnough() && !error) {
      if (bytes.empty()) return false;
      bytes.remove_prefix(parser->put(net::buffer(bytes.data(), bytes.size()), error));
      if (error == http::error::need_more) return false;
    }
    return true;
  };
  if (!feed([&] { return parser->is_header_done(); })) return;
  // Here body_limit means the declared length is over the parser's first limit; admit is told so
  // rather than the request counting as broken.
  const bool isDeclaredTooLarge = error == http::error::body_limit;
  if (error && !isDeclaredTooLarge) {
    if (auto answer = core.answerToBroken(error)) send(std::move(*answer), false);
    return;
  }
  auto admission = core.admit(parser->get(), isDeclaredTooLarge);
  if (admission.refusal) return send(std::move(*admission.refusal), false);
  parser->body_limit(admission.route->maxBodyBytes);
  parser->eager(true);
  if (!feed([&] { return parser->is_done(); })) return;
  if (error == http::error::body_limit)
    return send(core.answers.error(413, admission.route->tooLargeMessage), false);
  if (error) {
    if (auto answer = core.answerToBroken(error)) send(std::move(*answer), false);
    return;
  }
  auto claim = std::make_shared<detail::BodyClaim>(core.bodyBytesInFlight,
                                                   core.options.maxBodyBytesInFlight);
  // The whole body is claimed at once against the shared budget; with no room the request is
  // refused before its handler runs.
  if (!claim->claimUpTo(parser->get().body().size()))
    return send(core.answers.busyWithBodies(), false);
  admission.request.body = std::move(parser->get().body());
  auto exchange = std::make_shared<detail::Exchange>();
  // The claim is released before sending, so the body's bytes go back to the budget as soon as the
  // handler answers.
  exchange->deliver = [send, claim](HttpServerResponse response) {
    claim->release();
    send(std::move(response), true);
  };
  exchange->openStream = [send,
                          queued = core.eventBytesQueued]() -> std::shared_ptr<HttpEventStream> {
    // With no connection to hold open, the 200 head is sent at once and the handler gets a stream
    // whose sink is already closed.
    send(HttpServerResponse::with(200, "", "text/event-stream"), false);
    auto sink = std::make_shared<detail::EventStreamSink>(1, 0, queued);
    sink->close();
    return std::make_shared<HttpEventStream>(sink);
  };
  try {
    admission.route->handler(admission.request, HttpResponder(exchange));
  } catch (const std::exception&) {
    if (exchange->claim())
      send(core.answers.error(500, "The request could not be handled."), false);
  }
}

}  // namespace lumeno::platform
