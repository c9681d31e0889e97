#include "platform/http_server.h"

// The only file that sees Boost.Asio and Boost.Beast: they are heavy to compile.
#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <charconv>
#include <deque>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

namespace lumeno::platform {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Parser = http::request_parser<http::string_body>;

namespace {

// Bytes of a refused body read and thrown away before closing, so that the client, still
// sending, gets to read the refusal instead of a reset connection.
constexpr std::size_t kMaxDiscardedBytes = 64 * 1024 * 1024;
constexpr auto kDiscardDeadline = std::chrono::seconds(5);
constexpr auto kAcceptRetryDelay = std::chrono::milliseconds(50);

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// None for a "%" not followed by two hex digits.
std::optional<std::string> percentDecode(std::string_view text, bool isPlusSpace) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = hexValue(text[i + 1]);
      const int low = hexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      decoded += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      decoded += isPlusSpace && text[i] == '+' ? ' ' : text[i];
    }
  }
  return decoded;
}

struct HostAndPort {
  std::string_view name;
  std::optional<std::string_view> port;  // the digits after ":", when there is a ":"
};

// "name", "name:port", "[v6]" or "[v6]:port"; none when malformed.
std::optional<HostAndPort> splitHost(std::string_view text) {
  std::size_t nameEnd = 0;
  if (text.starts_with('[')) {
    nameEnd = text.find(']');
    if (nameEnd == std::string_view::npos) return std::nullopt;
    ++nameEnd;
  } else {
    nameEnd = std::min(text.find(':'), text.size());
  }
  HostAndPort split{text.substr(0, nameEnd), std::nullopt};
  if (split.name.empty()) return std::nullopt;
  const std::string_view rest = text.substr(nameEnd);
  if (rest.empty()) return split;
  if (!rest.starts_with(':')) return std::nullopt;
  split.port = rest.substr(1);
  return split;
}

// 1..65535 written in digits only; none otherwise (also for digits beyond any integer).
std::optional<int> parsePort(std::string_view digits) {
  int port = 0;
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (error != std::errc() || end != digits.data() + digits.size() || port < 1 || port > 65535)
    return std::nullopt;
  return port;
}

bool isLoopbackName(std::string_view name) {
  return name == "127.0.0.1" || equalsIgnoringCase(name, "localhost") || name == "[::1]";
}

bool isPublicName(std::string_view name, const std::vector<std::string>& publicNames) {
  return std::ranges::any_of(publicNames,
                             [&](const std::string& n) { return equalsIgnoringCase(n, name); });
}

HttpServerResponse plainError(int status, const std::string& message) {
  return HttpServerResponse::with(status, message + "\n", "text/plain; charset=utf-8");
}

http::response<http::string_body> toBeast(HttpServerResponse response, bool keepAlive) {
  http::response<http::string_body> message;
  message.version(11);
  message.result(static_cast<unsigned>(response.status));
  for (const auto& [name, value] : response.headers.fields()) message.insert(name, value);
  message.body() = std::move(response.body);
  message.keep_alive(keepAlive);
  message.prepare_payload();
  return message;
}

// What one request's body holds of the server's budget for bodies in flight: the bytes received so
// far, until the request is answered. Given back when released or dropped.
class BodyClaim {
 public:
  BodyClaim(std::shared_ptr<std::atomic<std::size_t>> claimed, std::size_t budget)
      : claimed_(std::move(claimed)), budget_(budget) {}
  BodyClaim(const BodyClaim&) = delete;
  BodyClaim& operator=(const BodyClaim&) = delete;
  ~BodyClaim() { release(); }

  // Claims up to `total` bytes in all; false, claiming nothing more, when that would pass the
  // budget together with every other body's claim.
  bool claimUpTo(std::size_t total) {
    if (total <= bytes_) return true;
    const std::size_t more = total - bytes_;
    std::size_t claimed = claimed_->load();
    do {
      if (claimed > budget_ || more > budget_ - claimed) return false;
    } while (!claimed_->compare_exchange_weak(claimed, claimed + more));
    bytes_ = total;
    return true;
  }

  void release() { *claimed_ -= std::exchange(bytes_, 0); }

 private:
  std::shared_ptr<std::atomic<std::size_t>> claimed_;
  const std::size_t budget_;
  std::size_t bytes_ = 0;
};

}  // namespace

std::optional<std::string> HttpServerRequest::queryValue(std::string_view name) const {
  std::string_view rest = query;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('&'), rest.size());
    const std::string_view pair = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    const std::size_t equals = std::min(pair.find('='), pair.size());
    auto key = percentDecode(pair.substr(0, equals), true);
    if (!key || *key != name) continue;
    auto value = percentDecode(pair.substr(std::min(equals + 1, pair.size())), true);
    if (value) return value;
  }
  return std::nullopt;
}

HttpServerResponse HttpServerResponse::with(int status, std::string body,
                                            std::string_view contentType) {
  HttpServerResponse response;
  response.status = status;
  response.headers.add("Content-Type", std::string(contentType));
  response.body = std::move(body);
  return response;
}

bool isServedHost(std::string_view host, int port, const std::vector<std::string>& publicNames) {
  const auto split = splitHost(host);
  if (!split) return false;
  if (split->port && !parsePort(*split->port)) return false;
  if (isLoopbackName(split->name)) return !split->port || parsePort(*split->port) == port;
  return isPublicName(split->name, publicNames);
}

bool isServedOrigin(std::string_view origin, int port,
                    const std::vector<std::string>& publicNames) {
  constexpr std::string_view http = "http://";
  constexpr std::string_view https = "https://";
  if (origin.starts_with(http)) {
    const auto split = splitHost(origin.substr(http.size()));
    // Without its port "http://localhost" is another site (port 80), whatever this server's port.
    return split && isLoopbackName(split->name) && split->port && parsePort(*split->port) == port;
  }
  if (origin.starts_with(https)) {
    const auto split = splitHost(origin.substr(https.size()));
    return split && isPublicName(split->name, publicNames) &&
           (!split->port || parsePort(*split->port));
  }
  return false;
}

namespace detail {

struct Exchange {
  std::atomic<bool> isAnswered = false;
  std::function<void(HttpServerResponse)> deliver;
  std::function<std::shared_ptr<HttpEventStream>()> openStream;

  // True for the first caller only.
  bool claim() { return !isAnswered.exchange(true); }
};

struct EventStreamSink {
  explicit EventStreamSink(std::size_t limit) : maxQueued(limit) {}

  const std::size_t maxQueued;
  std::function<void()> wake;  // asks the connection to write what is queued; set once

  std::mutex mutex;
  std::deque<std::string> queue;
  bool isOpen = true;
  bool isFlushing = false;  // a wake is on its way or the connection is writing
  bool isLossless = false;
  bool isFinishing = false;  // ends once the queue is written
  bool isCut = false;        // ends at once, without the end of the chunked body
  std::function<void()> onClose;

  void push(std::string message) {
    {
      std::lock_guard lock(mutex);
      if (!isOpen || isFinishing) return;
      if (queue.size() >= maxQueued) {
        if (isLossless) {
          queue.clear();
          isFinishing = isCut = true;
        } else {
          queue.pop_front();
        }
      }
      if (!isFinishing) queue.push_back(std::move(message));
      if (isFlushing) return;
      isFlushing = true;
    }
    wake();
  }

  void finish() {
    {
      std::lock_guard lock(mutex);
      if (!isOpen || isFinishing) return;
      isFinishing = true;
      if (isFlushing) return;
      isFlushing = true;
    }
    wake();
  }

  // How the stream ends once take() has nothing more: not yet, cleanly, or cut.
  enum class Ending { none, clean, cut };
  Ending ending() {
    std::lock_guard lock(mutex);
    if (!isOpen || !isFinishing || !queue.empty()) return Ending::none;
    return isCut ? Ending::cut : Ending::clean;
  }

  // The next message to write; none (and flushing ends) when nothing waits.
  std::optional<std::string> take() {
    std::lock_guard lock(mutex);
    if (queue.empty() || !isOpen) {
      isFlushing = false;
      return std::nullopt;
    }
    std::string message = std::move(queue.front());
    queue.pop_front();
    return message;
  }

  bool isIdle() {
    std::lock_guard lock(mutex);
    return queue.empty() && !isFlushing;
  }

  void close() {
    std::function<void()> observer;
    {
      std::lock_guard lock(mutex);
      isOpen = false;
      queue.clear();
      observer = std::exchange(onClose, nullptr);
    }
    if (observer) observer();
  }

  void setCloseObserver(std::function<void()> observer) {
    {
      std::lock_guard lock(mutex);
      if (isOpen) {
        onClose = std::move(observer);
        return;
      }
    }
    if (observer) observer();
  }
};

}  // namespace detail

void HttpEventStream::send(std::string message) {
  sink_->push(std::move(message));
}

bool HttpEventStream::isOpen() const {
  std::lock_guard lock(sink_->mutex);
  return sink_->isOpen;
}

void HttpEventStream::setLossless() {
  std::lock_guard lock(sink_->mutex);
  sink_->isLossless = true;
}

void HttpEventStream::finish() {
  sink_->finish();
}

void HttpEventStream::setCloseObserver(std::function<void()> onClose) {
  sink_->setCloseObserver(std::move(onClose));
}

void HttpResponder::send(HttpServerResponse response) const {
  if (exchange_->claim()) exchange_->deliver(std::move(response));
}

std::shared_ptr<HttpEventStream> HttpResponder::openEventStream() const {
  if (!exchange_->claim()) return nullptr;
  return exchange_->openStream();
}

struct HttpServer::Core : std::enable_shared_from_this<HttpServer::Core> {
  Core(HttpServerOptions o, std::vector<HttpRoute> r)
      : options(std::move(o)), routes(std::move(r)) {
    for (const auto& route : routes) largestBody = std::max(largestBody, route.maxBodyBytes);
  }

  const HttpServerOptions options;
  const std::vector<HttpRoute> routes;
  std::size_t largestBody = 0;
  std::atomic<int> port = 0;
  std::atomic<std::size_t> connections = 0;
  std::atomic<std::size_t> eventStreams = 0;
  // Bytes claimed by the bodies being received or handled; claims may outlive the server.
  std::shared_ptr<std::atomic<std::size_t>> bodyBytesInFlight =
      std::make_shared<std::atomic<std::size_t>>(0);

  std::mutex mutex;  // guards isStopped against posts from other threads
  bool isStopped = false;
  // After what the connections use: the context goes first, and with it the connections it holds.
  std::optional<net::io_context> io{std::in_place};
  std::optional<tcp::acceptor> acceptor;
  std::optional<net::steady_timer> acceptRetry;
  std::vector<std::thread> threads;

  // Never throws: an exception here would end an I/O thread, and with it the server.
  HttpServerResponse error(int status, const std::string& message) const {
    HttpServerResponse response = plainError(status, message);
    try {
      if (options.errorResponse) response = options.errorResponse(status, message);
    } catch (const std::exception&) {
    }
    response.status = status;
    return response;
  }

  // Runs `work` on `executor` unless the server has stopped. Callable from any thread.
  template <class Executor, class Work>
  void post(const Executor& executor, Work work) {
    std::lock_guard lock(mutex);
    if (!isStopped) net::post(executor, std::move(work));
  }

  struct Admission {
    const HttpRoute* route = nullptr;
    HttpServerRequest request;
    std::optional<HttpServerResponse> refusal;
  };

  BodyClaim newBodyClaim() const {
    return BodyClaim(bodyBytesInFlight, options.maxBodyBytesInFlight);
  }

  // The answer to a body that would pass the budget for bodies in flight.
  HttpServerResponse busyWithBodies() const {
    HttpServerResponse response =
        error(503, "The server is receiving too many uploads at once; try again shortly.");
    response.headers.add("Retry-After", "1");
    return response;
  }

  // Everything decided by the head alone: Host and Origin, the route, the declared body size.
  Admission admit(const Parser::value_type& head, bool isDeclaredTooLarge) const {
    Admission admission;
    auto refuse = [&](int status, const std::string& message) {
      admission.refusal = error(status, message);
      return std::move(admission);
    };
    const auto host = head.find(http::field::host);
    const auto origin = head.find(http::field::origin);
    if (host == head.end() || !isServedHost(host->value(), port, options.publicHostNames) ||
        (origin != head.end() && !isServedOrigin(origin->value(), port, options.publicHostNames))) {
      return refuse(403, options.forbiddenMessage);
    }
    const std::string_view target = head.target();
    const std::size_t queryStart = std::min(target.find('?'), target.size());
    auto path = percentDecode(target.substr(0, queryStart), false);
    if (!path || !path->starts_with('/')) return refuse(400, "The request's path is not valid.");

    std::string allowed;
    for (const auto& route : routes) {
      const bool isPrefix = route.path.ends_with('*');
      const std::string_view fixed =
          std::string_view(route.path).substr(0, route.path.size() - (isPrefix ? 1 : 0));
      if (isPrefix ? !path->starts_with(fixed) : *path != fixed) continue;
      if (route.method != head.method_string()) {
        allowed += (allowed.empty() ? "" : ", ") + route.method;
        continue;
      }
      admission.route = &route;
      if (isPrefix) admission.request.wildcard = path->substr(fixed.size());
      break;
    }
    if (!admission.route && !allowed.empty()) {
      admission.refusal = error(405, "The method " + std::string(head.method_string()) +
                                         " is not allowed here; use " + allowed + ".");
      admission.refusal->headers.add("Allow", allowed);
      return admission;
    }
    if (!admission.route) return refuse(404, "There is nothing at " + *path + ".");
    const auto length = head.find(http::field::content_length);
    std::uint64_t declared = 0;
    if (length != head.end()) {
      std::from_chars(length->value().data(), length->value().data() + length->value().size(),
                      declared);
    }
    if (isDeclaredTooLarge || declared > admission.route->maxBodyBytes)
      return refuse(413, admission.route->tooLargeMessage);
    HttpServerRequest& request = admission.request;
    request.method = std::string(head.method_string());
    request.path = std::move(*path);
    request.query = std::string(target.substr(std::min(queryStart + 1, target.size())));
    for (const auto& field : head) {
      request.headers.add(std::string(field.name_string()), std::string(field.value()));
    }
    return admission;
  }

  void newParser(std::optional<Parser>& parser) const {
    parser.emplace();
    parser->header_limit(static_cast<std::uint32_t>(options.maxHeaderBytes));
    parser->body_limit(largestBody);
  }

  static bool isMalformed(const beast::error_code& error) {
    return error.category() == http::make_error_code(http::error::bad_method).category() &&
           error != http::error::end_of_stream && error != http::error::partial_message &&
           error != http::error::need_more;
  }

  void accept();
};

namespace {

// One client connection: requests one after another, or one event stream.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(HttpServer::Core& core, tcp::socket socket)
      : core_(core),
        stream_(std::move(socket)),
        buffer_(core.options.maxHeaderBytes + 64 * 1024),
        bodyClaim_(core.newBodyClaim()),
        answerTimer_(stream_.get_executor()),
        keepAliveTimer_(stream_.get_executor()) {
    ++core_.connections;
  }

  ~Session() {
    if (sink_) {
      sink_->close();
      --core_.eventStreams;
    }
    --core_.connections;
  }

  void start() {
    beast::error_code ignored;
    stream_.socket().set_option(tcp::no_delay(true), ignored);
    readHead();
  }

 private:
  void readHead() {
    core_.newParser(parser_);
    route_ = nullptr;
    request_ = {};
    stream_.expires_after(core_.options.headDeadline);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, std::size_t) { self->onHead(error); });
  }

  void onHead(beast::error_code error) {
    const bool isDeclaredTooLarge = error == http::error::body_limit;
    if (error && !isDeclaredTooLarge) return refuseBroken(error);
    auto admission = core_.admit(parser_->get(), isDeclaredTooLarge);
    if (admission.refusal) return refuse(std::move(*admission.refusal));
    route_ = admission.route;
    request_ = std::move(admission.request);
    keepAlive_ = parser_->get().keep_alive();
    if (parser_->is_done()) return dispatch();
    parser_->body_limit(route_->maxBodyBytes);
    const auto expect = parser_->get().find(http::field::expect);
    if (expect != parser_->get().end() && equalsIgnoringCase(expect->value(), "100-continue")) {
      auto next = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
      stream_.expires_after(core_.options.writeDeadline);
      return http::async_write(stream_, *next,
                               [self = shared_from_this(), next](beast::error_code e, std::size_t) {
                                 if (e) return self->close();
                                 self->readBody();
                               });
    }
    readBody();
  }

  // One deadline for the whole body, read piece by piece: each claims what it adds.
  void readBody() {
    stream_.expires_after(core_.options.bodyDeadline);
    readMoreBody();
  }

  void readMoreBody() {
    http::async_read_some(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, std::size_t) {
          if (error == http::error::body_limit)
            return self->refuse(self->core_.error(413, self->route_->tooLargeMessage));
          if (error) return self->refuseBroken(error);
          auto& body = self->parser_->get().body();
          if (!self->bodyClaim_.claimUpTo(body.size()))
            return self->refuse(self->core_.busyWithBodies());
          if (!self->parser_->is_done()) return self->readMoreBody();
          self->request_.body = std::move(body);
          self->dispatch();
        });
  }

  // A head or body that cannot be parsed gets 400 (or 431); a timeout or a gone client, nothing.
  void refuseBroken(beast::error_code error) {
    if (error == http::error::header_limit)
      return refuse(core_.error(431, "The request head is too large."));
    if (HttpServer::Core::isMalformed(error))
      return refuse(core_.error(400, "The request is not valid HTTP."));
    close();
  }

  void dispatch() {
    stream_.expires_never();
    auto exchange = std::make_shared<detail::Exchange>();
    std::weak_ptr<HttpServer::Core> core = core_.weak_from_this();
    std::weak_ptr<Session> weak = weak_from_this();
    const auto executor = stream_.get_executor();
    exchange->deliver = [core, weak, executor](HttpServerResponse response) {
      if (auto server = core.lock()) {
        server->post(executor, [weak, response = std::move(response)]() mutable {
          if (auto self = weak.lock()) self->answer(std::move(response));
        });
      }
    };
    exchange->openStream = [core, weak, executor]() -> std::shared_ptr<HttpEventStream> {
      auto server = core.lock();
      if (!server) return nullptr;
      if (server->eventStreams.fetch_add(1) >= server->options.maxEventStreams) {
        --server->eventStreams;
        server->post(executor, [weak] {
          if (auto self = weak.lock())
            self->answer(self->core_.error(503, "Too many event streams are open; try again."));
        });
        return nullptr;
      }
      auto sink = std::make_shared<detail::EventStreamSink>(server->options.maxQueuedEvents);
      sink->wake = [core, weak, executor] {
        if (auto s = core.lock()) {
          s->post(executor, [weak] {
            if (auto self = weak.lock()) self->flushEvents();
          });
        }
      };
      server->post(executor, [core, weak, sink] {
        if (auto self = weak.lock()) return self->beginStream(sink);
        sink->close();
        if (auto s = core.lock()) --s->eventStreams;
      });
      return std::make_shared<HttpEventStream>(sink);
    };
    answerTimer_.expires_after(core_.options.answerDeadline);
    answerTimer_.async_wait([self = shared_from_this(), exchange](beast::error_code error) {
      if (error || !exchange->claim()) return;
      self->answer(self->core_.error(self->core_.options.answerDeadlineStatus,
                                     self->core_.options.answerDeadlineMessage));
    });
    try {
      route_->handler(request_, HttpResponder(exchange));
    } catch (const std::exception&) {
      if (exchange->claim()) answer(core_.error(500, "The request could not be handled."));
    }
  }

  void answer(HttpServerResponse response) {
    answerTimer_.cancel();
    request_ = {};
    bodyClaim_.release();
    write(toBeast(std::move(response), keepAlive_), keepAlive_ ? After::readNext : After::close);
  }

  // Answers a request whose body was not read: the connection cannot carry another one.
  void refuse(HttpServerResponse response) {
    keepAlive_ = false;
    // What arrived of the body goes with its claim, not after the discarding.
    parser_.reset();
    request_ = {};
    bodyClaim_.release();
    write(toBeast(std::move(response), false), After::discardAndClose);
  }

  enum class After { readNext, close, discardAndClose };

  void write(http::response<http::string_body> message, After after) {
    auto response = std::make_shared<http::response<http::string_body>>(std::move(message));
    stream_.expires_after(core_.options.writeDeadline);
    http::async_write(
        stream_, *response,
        [self = shared_from_this(), response, after](beast::error_code error, std::size_t) {
          if (error) return self->close();
          if (after == After::readNext) return self->readHead();
          if (after == After::close) return self->close();
          self->discardAndClose();
        });
  }

  // Half-closes, then reads and drops what the client still sends, for a bounded time and size.
  void discardAndClose() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kDiscardDeadline);
    discard();
  }

  void discard() {
    stream_.async_read_some(net::buffer(scratch_),
                            [self = shared_from_this()](beast::error_code error, std::size_t n) {
                              self->discarded_ += n;
                              if (error || self->discarded_ > kMaxDiscardedBytes)
                                return self->close();
                              self->discard();
                            });
  }

  void close() {
    beast::error_code ignored;
    answerTimer_.cancel();
    keepAliveTimer_.cancel();
    if (sink_) sink_->close();
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

  void beginStream(std::shared_ptr<detail::EventStreamSink> sink) {
    answerTimer_.cancel();
    sink_ = std::move(sink);
    auto head = std::make_shared<http::response<http::empty_body>>(http::status::ok, 11);
    head->set(http::field::content_type, "text/event-stream");
    head->set(http::field::cache_control, "no-cache");
    head->set("X-Accel-Buffering", "no");
    head->chunked(true);
    auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*head);
    stream_.expires_after(core_.options.writeDeadline);
    isWriting_ = true;
    http::async_write_header(
        stream_, *serializer,
        [self = shared_from_this(), head, serializer](beast::error_code error, std::size_t) {
          self->isWriting_ = false;
          if (error) return self->close();
          self->stream_.expires_never();
          self->watchForClose();
          self->keepAlive();
          self->flushEvents();
        });
  }

  // A tab that closes shows up as the end of its connection; anything it sends is ignored.
  void watchForClose() {
    stream_.socket().async_read_some(
        net::buffer(scratch_), [self = shared_from_this()](beast::error_code error, std::size_t) {
          if (error) return self->close();
          self->watchForClose();
        });
  }

  void keepAlive() {
    keepAliveTimer_.expires_after(core_.options.eventKeepAlive);
    keepAliveTimer_.async_wait([self = shared_from_this()](beast::error_code error) {
      if (error || !self->sink_) return;
      if (self->sink_->isIdle()) self->sink_->push(": keep-alive\n\n");
      self->keepAlive();
    });
  }

  void flushEvents() {
    if (isWriting_ || !sink_) return;
    auto next = sink_->take();
    if (!next) {
      const auto ending = sink_->ending();
      if (ending == detail::EventStreamSink::Ending::cut) return close();
      if (ending == detail::EventStreamSink::Ending::clean) endStream();
      return;
    }
    isWriting_ = true;
    auto message = std::make_shared<std::string>(std::move(*next));
    stream_.expires_after(core_.options.writeDeadline);
    net::async_write(stream_, http::make_chunk(net::buffer(*message)),
                     [self = shared_from_this(), message](beast::error_code error, std::size_t) {
                       self->isWriting_ = false;
                       if (error) return self->close();
                       self->stream_.expires_never();
                       self->flushEvents();
                     });
  }

  // The end of the chunked body, then the end of the connection.
  void endStream() {
    isWriting_ = true;
    stream_.expires_after(core_.options.writeDeadline);
    net::async_write(stream_, http::make_chunk_last(),
                     [self = shared_from_this()](beast::error_code, std::size_t) {
                       self->isWriting_ = false;
                       self->close();
                     });
  }

  HttpServer::Core& core_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  const HttpRoute* route_ = nullptr;
  HttpServerRequest request_;
  BodyClaim bodyClaim_;
  bool keepAlive_ = false;
  net::steady_timer answerTimer_;
  net::steady_timer keepAliveTimer_;
  std::shared_ptr<detail::EventStreamSink> sink_;
  bool isWriting_ = false;
  std::array<char, 4096> scratch_{};
  std::size_t discarded_ = 0;
};

}  // namespace

void HttpServer::Core::accept() {
  acceptor->async_accept(
      net::make_strand(*io), [this](beast::error_code error, tcp::socket socket) {
        if (error == net::error::operation_aborted) return;
        if (error) {  // out of descriptors, say: try again shortly rather than spin
          acceptRetry->expires_after(kAcceptRetryDelay);
          acceptRetry->async_wait([this](beast::error_code e) {
            if (!e) accept();
          });
          return;
        }
        if (connections < options.maxConnections) {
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

Result<void> HttpServer::bind() {
  Core& core = *core_;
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
  if (!error) acceptor.listen(net::socket_base::max_listen_connections, error);
  if (error) return fail("HttpServer", 2, "Cannot listen on " + where + ": " + error.message());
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

void HttpServer::answerBytes(std::string_view bytes, std::function<void(std::string)> onAnswer) {
  Core& core = *core_;
  auto send = [onAnswer](HttpServerResponse response, bool keepAlive) {
    std::ostringstream out;
    out << toBeast(std::move(response), keepAlive);
    onAnswer(out.str());
  };
  std::optional<Parser> parser;
  core.newParser(parser);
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
  const bool isDeclaredTooLarge = error == http::error::body_limit;
  if (error && !isDeclaredTooLarge) {
    if (error == http::error::header_limit) return send(core.error(431, "Head too large."), false);
    if (Core::isMalformed(error)) return send(core.error(400, "Not valid HTTP."), false);
    return;
  }
  auto admission = core.admit(parser->get(), isDeclaredTooLarge);
  if (admission.refusal) return send(std::move(*admission.refusal), false);
  parser->body_limit(admission.route->maxBodyBytes);
  parser->eager(true);
  if (!feed([&] { return parser->is_done(); })) return;
  if (error == http::error::body_limit)
    return send(core.error(413, admission.route->tooLargeMessage), false);
  if (error) {
    if (Core::isMalformed(error)) send(core.error(400, "Not valid HTTP."), false);
    return;
  }
  auto claim =
      std::make_shared<BodyClaim>(core.bodyBytesInFlight, core.options.maxBodyBytesInFlight);
  if (!claim->claimUpTo(parser->get().body().size())) return send(core.busyWithBodies(), false);
  admission.request.body = std::move(parser->get().body());
  auto exchange = std::make_shared<detail::Exchange>();
  exchange->deliver = [send, claim](HttpServerResponse response) {
    claim->release();
    send(std::move(response), true);
  };
  exchange->openStream = [send]() -> std::shared_ptr<HttpEventStream> {
    send(HttpServerResponse::with(200, "", "text/event-stream"), false);
    auto sink = std::make_shared<detail::EventStreamSink>(1);
    sink->close();
    return std::make_shared<HttpEventStream>(sink);
  };
  try {
    admission.route->handler(admission.request, HttpResponder(exchange));
  } catch (const std::exception&) {
    if (exchange->claim()) send(core.error(500, "The request could not be handled."), false);
  }
}

}  // namespace lumeno::platform
