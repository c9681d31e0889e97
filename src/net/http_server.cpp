#include "net/http_server.h"

// The listener: binds, accepts connections within the cap and runs the I/O threads.
#include <array>
#include <boost/asio/strand.hpp>

#include "net/http_server_core.h"
#include "net/http_session.h"

namespace lumeno::net {

namespace {

constexpr auto kAcceptRetryDelay = std::chrono::milliseconds(50);

}  // namespace

void HttpServer::Core::accept() {
  acceptor->async_accept(
      asio::make_strand(*io), [this](beast::error_code error, tcp::socket socket) {
        if (error == asio::error::operation_aborted) return;
        if (error) {  // out of descriptors, say: try again shortly rather than spin
          acceptRetry->expires_after(kAcceptRetryDelay);
          acceptRetry->async_wait([this](beast::error_code e) {
            if (!e) accept();
          });
          return;
        }
        // At the cap the connection that has waited longest for a request makes room; when all
        // are busy with one, the new connection is closed.
        using Session = detail::Session<tcp::socket>;
        if (connections < options.maxConnections) {
          std::make_shared<Session>(*this, std::move(socket))->start();
        } else if (auto idle = idleSessions.takeOldest()) {
          idle->closeLater();
          std::make_shared<Session>(*this, std::move(socket))->start();
        }
        accept();
      });
}

HttpServer::HttpServer(HttpServerOptions options, std::vector<HttpRoute> routes)
    : core_(std::make_shared<Core>(std::move(options), std::move(routes))) {}

HttpServer::~HttpServer() {
  stop();
}

platform::Result<void> HttpServer::bind() {
  Core& core = *core_;
  if (core.acceptor) return {};
  const std::string where = core.options.address + ":" + std::to_string(core.options.port);
  beast::error_code error;
  const auto address = asio::ip::make_address(core.options.address, error);
  if (error)
    return platform::fail("HttpServer", 1, "\"" + core.options.address + "\" is not an address.");
  tcp::acceptor acceptor(*core.io);
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(core.options.port));
  // SO_REUSEADDR for quick restarts, and no SO_REUSEPORT: a second server on a busy port must fail
  // instead of silently sharing it.
  acceptor.open(endpoint.protocol(), error);
  if (!error) acceptor.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error)
    return platform::fail("HttpServer", 2, "Cannot listen on " + where + ": " + error.message());
  core.port = acceptor.local_endpoint().port();
  core.acceptor.emplace(std::move(acceptor));
  core.acceptRetry.emplace(*core.io);
  return {};
}

platform::Result<void> HttpServer::start() {
  Core& core = *core_;
  if (!core.threads.empty()) return {};
  {
    std::lock_guard lock(core.mutex);
    if (core.isStopped)
      return platform::fail("HttpServer", 3, "A stopped server cannot start again.");
  }
  if (auto bound = bind(); !bound) return bound;
  core.accept();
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

namespace {

// The client's end of an in-memory connection: keeps what the server sends until it closes.
struct InMemoryClient : std::enable_shared_from_this<InMemoryClient> {
  InMemoryClient(asio::any_io_executor executor, std::function<void(std::string)> whenClosed)
      : stream(std::move(executor)), onClosed(std::move(whenClosed)) {}

  void read() {
    stream.async_read_some(asio::buffer(buffer),
                           [self = shared_from_this()](beast::error_code error, std::size_t n) {
                             self->received.append(self->buffer.data(), n);
                             if (error) return self->onClosed(std::move(self->received));
                             self->read();
                           });
  }

  beast::test::stream stream;
  std::function<void(std::string)> onClosed;
  std::string received;
  std::array<char, 4096> buffer{};
};

}  // namespace

void HttpServer::serveInMemory(std::string bytes, std::function<void(std::string)> onClosed) {
  Core& core = *core_;
  using Session = detail::Session<beast::test::stream>;
  beast::test::stream server(asio::make_strand(*core.io));
  auto client = std::make_shared<InMemoryClient>(asio::make_strand(*core.io), std::move(onClosed));
  client->stream.connect(server);
  server.append(bytes);
  server.close_remote();  // the client has sent all: the server reads `bytes`, then their end
  client->read();
  core.post(server.get_executor(), [&core, server = std::move(server)]() mutable {
    std::make_shared<Session>(core, std::move(server))->start();
  });
}

}  // namespace lumeno::net
