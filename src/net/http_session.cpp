#include "net/http_session.h"

#include <algorithm>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/write.hpp>
#include <cctype>
#include <utility>

#include "net/client_address.h"

namespace lumeno::net::detail {

namespace {

// Bytes of a refused body read and thrown away before closing, so that the client, still
// sending, gets to read the refusal instead of a reset connection.
constexpr std::size_t kMaxDiscardedBytes = 64 * 1024 * 1024;
constexpr auto kDiscardDeadline = std::chrono::seconds(5);
// What a connection reads at once while it waits for a request.
constexpr std::size_t kFirstRead = 4096;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// What a socket does that the in-memory stream has no need of, or does its own way.
void prepare(tcp::socket& socket) {
  beast::error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
}
void prepare(beast::test::stream&) {}

// Ends what the server sends; the client's bytes can still be read (of the in-memory stream,
// those that have arrived).
void shutdownSend(tcp::socket& socket) {
  beast::error_code ignored;
  socket.shutdown(tcp::socket::shutdown_send, ignored);
}
void shutdownSend(beast::test::stream& stream) {
  stream.close();
}

// Empty when it is unknown, or there is no socket.
std::string peerAddress(const tcp::socket& socket) {
  beast::error_code error;
  const auto peer = socket.remote_endpoint(error);
  return error ? "" : peer.address().to_string();
}
std::string peerAddress(const beast::test::stream&) {
  return "";
}

TcpEnd endOf(const tcp::endpoint& endpoint) {
  TcpEnd end;
  const auto address = endpoint.address();
  if (address.is_v4()) {
    end.address[10] = end.address[11] = 0xFF;
    const auto bytes = address.to_v4().to_bytes();
    std::copy(bytes.begin(), bytes.end(), end.address.begin() + 12);
  } else {
    const auto bytes = address.to_v6().to_bytes();
    std::copy(bytes.begin(), bytes.end(), end.address.begin());
  }
  end.port = endpoint.port();
  return end;
}

// A socket whose ends cannot be told is not served.
bool acceptsConnection(const tcp::socket& socket, const HttpServerOptions& options) {
  beast::error_code localError, peerError;
  const auto local = socket.local_endpoint(localError);
  const auto peer = socket.remote_endpoint(peerError);
  if (localError || peerError) return false;
  return options.acceptsConnection(endOf(local), endOf(peer));
}
// The in-memory connection is this process's own.
bool acceptsConnection(const beast::test::stream&, const HttpServerOptions&) {
  return true;
}

void shutdownAndClose(tcp::socket& socket) {
  beast::error_code ignored;
  socket.shutdown(tcp::socket::shutdown_both, ignored);
  socket.close(ignored);
}
void shutdownAndClose(beast::test::stream& stream) {
  stream.close();
}

}  // namespace

template <class Stream>
Session<Stream>::Session(HttpServer::Core& core, Stream stream)
    : core_(core),
      stream_(std::move(stream)),
      deadline_(stream_.get_executor()),
      buffer_(core.options.maxHeaderBytes + 64 * 1024),
      answerTimer_(stream_.get_executor()),
      keepAliveTimer_(stream_.get_executor()) {
  ++core_.connections;
}

template <class Stream>
Session<Stream>::~Session() {
  endBody();
  if (idleEntry_) core_.idleSessions.remove(*idleEntry_);
  if (streamEntry_) core_.streams.remove(*streamEntry_);
  if (sink_) sink_->close();
  --core_.connections;
}

template <class Stream>
void Session<Stream>::start() {
  prepare(stream_);
  readHead();
}

template <class Stream>
void Session<Stream>::closeLater() {
  core_.post(stream_.get_executor(), [self = self()] { self->close(); });
}

// The timer's wait holds no reference: a session that nothing else keeps is gone, deadline and
// all. A wait that fired just as a new deadline was set finds that one still ahead, and returns.
template <class Stream>
void Session<Stream>::expireAfter(std::chrono::milliseconds limit) {
  deadline_.expires_after(limit);
  deadline_.async_wait([weak = weakSelf()](beast::error_code error) {
    auto self = weak.lock();
    if (error || !self || self->deadline_.expiry() > asio::steady_timer::clock_type::now()) return;
    self->close();
  });
}

template <class Stream>
void Session<Stream>::expireNever() {
  deadline_.expires_at(asio::steady_timer::time_point::max());
}

template <class Stream>
void Session<Stream>::readHead() {
  core_.newParser(parser_);
  route_ = nullptr;
  request_ = {};
  if (buffer_.size() > 0) return readHeadBytes();  // the next request came with the last one
  waitForRequest();
}

// Idle until a request begins: the first to go when the connections reach their cap.
template <class Stream>
void Session<Stream>::waitForRequest() {
  idleEntry_ = core_.idleSessions.add(weakSelf());
  expireAfter(core_.options.idleDeadline);
  stream_.async_read_some(buffer_.prepare(kFirstRead), [self = self()](beast::error_code error,
                                                                       std::size_t received) {
    self->buffer_.commit(received);
    const bool isStillIdle = self->idleEntry_ && self->core_.idleSessions.remove(*self->idleEntry_);
    self->idleEntry_.reset();
    if (error || !isStillIdle) return self->close();  // gone, idle too long, or made room
    self->readHeadBytes();
  });
}

template <class Stream>
void Session<Stream>::readHeadBytes() {
  expireAfter(core_.options.headDeadline);
  http::async_read_header(
      stream_, buffer_, *parser_,
      [self = self()](beast::error_code error, std::size_t) { self->onHead(error); });
}

template <class Stream>
void Session<Stream>::onHead(beast::error_code error) {
  const bool isDeclaredTooLarge = error == http::error::body_limit;
  if (error && !isDeclaredTooLarge) return refuseBroken(error);
  if (!isServed()) {
    return refuse(core_.answers.error(403, core_.options.refusedConnectionMessage));
  }
  auto admission = core_.admit(parser_->get(), isDeclaredTooLarge);
  if (admission.refusal) return refuse(std::move(*admission.refusal));
  route_ = admission.route;
  request_ = std::move(admission.request);
  request_.peerAddress = peerAddress(stream_);
  keepAlive_ = parser_->get().keep_alive();
  if (parser_->is_done()) return dispatch();
  parser_->body_limit(route_->maxBodyBytes);
  const auto expect = parser_->get().find(http::field::expect);
  if (expect != parser_->get().end() && equalsIgnoringCase(expect->value(), "100-continue")) {
    auto next = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
    expireAfter(core_.options.writeDeadline);
    return http::async_write(stream_, *next,
                             [self = self(), next](beast::error_code e, std::size_t) {
                               if (e) return self->close();
                               self->readBody();
                             });
  }
  readBody();
}

template <class Stream>
bool Session<Stream>::isServed() {
  if (!core_.options.acceptsConnection) return true;
  if (!isServed_) isServed_ = acceptsConnection(stream_, core_.options);
  return *isServed_;
}

// One deadline for the whole body, read piece by piece: each claims what it adds.
template <class Stream>
void Session<Stream>::readBody() {
  bodyClaim_ = core_.newBodyClaim();
  receivingEntry_ = core_.receivingBodies.add(weakSelf(), bodyClaim_);
  expireAfter(core_.options.bodyDeadline);
  readMoreBody();
}

// When the budget is full, the slowest bodies being received make room, one by one.
template <class Stream>
bool Session<Stream>::claimBody(std::size_t total) {
  while (!bodyClaim_->claimUpTo(total)) {
    if (bodyClaim_->isRevoked()) return false;  // this one was the slowest
    auto slowest =
        core_.receivingBodies.takeSlowest(receivingEntry_.value_or(0), core_.options.slowBodyAge);
    if (!slowest) return false;
    slowest->closeLater();
  }
  return true;
}

// The body is answered or dropped: its bytes go back to the budget.
template <class Stream>
void Session<Stream>::endBody() {
  if (receivingEntry_) core_.receivingBodies.remove(*std::exchange(receivingEntry_, std::nullopt));
  if (bodyClaim_) std::exchange(bodyClaim_, nullptr)->release();
}

template <class Stream>
void Session<Stream>::readMoreBody() {
  http::async_read_some(
      stream_, buffer_, *parser_, [self = self()](beast::error_code error, std::size_t) {
        if (error == http::error::body_limit)
          return self->refuse(self->core_.answers.error(413, self->route_->tooLargeMessage));
        if (error) return self->refuseBroken(error);
        auto& body = self->parser_->get().body();
        if (!self->claimBody(body.size()))
          return self->refuse(self->core_.answers.busyWithBodies());
        if (!self->parser_->is_done()) return self->readMoreBody();
        // Received whole: no longer one to drop for being slow, but it holds its claim until it
        // is answered.
        if (self->receivingEntry_)
          self->core_.receivingBodies.remove(*std::exchange(self->receivingEntry_, std::nullopt));
        self->request_.body = std::move(body);
        self->dispatch();
      });
}

// A head or body that cannot be parsed gets 400 (or 431); a timeout or a gone client, nothing.
template <class Stream>
void Session<Stream>::refuseBroken(beast::error_code error) {
  if (auto answer = core_.answerToBroken(error)) return refuse(std::move(*answer));
  close();
}

template <class Stream>
template <class Work>
void Session<Stream>::onSession(const std::weak_ptr<HttpServer::Core>& core,
                                std::weak_ptr<Session> weak, Work work) {
  auto server = core.lock();
  if (!server) return;
  server->postToContext([weak = std::move(weak), work = std::move(work)]() mutable {
    if (auto self = weak.lock()) {
      asio::dispatch(self->stream_.get_executor(),
                     [self, work = std::move(work)]() mutable { work(*self); });
    }
  });
}

template <class Stream>
void Session<Stream>::dispatch() {
  expireNever();
  auto exchange = std::make_shared<Exchange>();
  std::weak_ptr<HttpServer::Core> core = core_.weak_from_this();
  std::weak_ptr<Session> weak = weakSelf();
  exchange->deliver = [core, weak](HttpServerResponse response) {
    onSession(core, weak, [response = std::move(response)](Session& self) mutable {
      self.answer(std::move(response));
    });
  };
  exchange->openStream = [weak, core,
                          client = clientAddress(request_, core_.options.trustedProxies)](
                             EventStreamKind kind) -> std::shared_ptr<HttpEventStream> {
    auto server = core.lock();
    if (!server) return nullptr;
    auto admission = server->streams.admit(client, kind == EventStreamKind::reconnecting, weak,
                                           server->options.maxEventStreams,
                                           server->options.maxEventStreamsPerClient);
    if (!admission.entry) {
      onSession(core, weak, [status = admission.refusalStatus](Session& self) {
        self.answer(self.core_.answers.error(
            status, status == 429 ? "This client has too many event streams open; end one first."
                                  : "Too many event streams are open; try again."));
      });
      return nullptr;
    }
    // A browser's EventSource comes back on its own.
    if (admission.makesRoom) admission.makesRoom->closeLater();
    auto sink = std::make_shared<EventStreamSink>(server->options.maxQueuedEvents,
                                                  server->options.maxQueuedEventBytes,
                                                  server->eventBytesQueued);
    sink->wake = [core, weak] { onSession(core, weak, [](Session& self) { self.flushEvents(); }); };
    server->postToContext([core, weak, sink, entry = admission.entry] {
      if (auto self = weak.lock()) {
        asio::dispatch(self->stream_.get_executor(),
                      [self, sink, entry] { self->beginStream(sink, entry); });
        return;
      }
      sink->close();
      if (auto s = core.lock()) s->streams.remove(entry);
    });
    return std::make_shared<HttpEventStream>(sink);
  };
  answerTimer_.expires_after(core_.options.answerDeadline);
  answerTimer_.async_wait([self = self(), exchange](beast::error_code error) {
    if (error || !exchange->claim()) return;
    self->answer(self->core_.answers.error(self->core_.options.answerDeadlineStatus,
                                           self->core_.options.answerDeadlineMessage));
  });
  try {
    route_->handler(request_, HttpResponder(exchange));
  } catch (const std::exception&) {
    if (exchange->claim()) answer(core_.answers.error(500, "The request could not be handled."));
  }
}

template <class Stream>
void Session<Stream>::answer(HttpServerResponse response) {
  answerTimer_.cancel();
  request_ = {};
  endBody();
  write(toBeast(std::move(response), keepAlive_), keepAlive_ ? After::readNext : After::close);
}

// Answers a request whose body was not read: the connection cannot carry another one.
template <class Stream>
void Session<Stream>::refuse(HttpServerResponse response) {
  keepAlive_ = false;
  // What arrived of the body goes with its claim, not after the discarding.
  parser_.reset();
  request_ = {};
  endBody();
  write(toBeast(std::move(response), false), After::discardAndClose);
}

template <class Stream>
void Session<Stream>::write(http::response<http::string_body> message, After after) {
  auto response = std::make_shared<http::response<http::string_body>>(std::move(message));
  expireAfter(core_.options.writeDeadline);
  http::async_write(stream_, *response,
                    [self = self(), response, after](beast::error_code error, std::size_t) {
                      if (error) return self->close();
                      if (after == After::readNext) return self->readHead();
                      if (after == After::close) return self->close();
                      self->discardAndClose();
                    });
}

// Half-closes, then reads and drops what the client still sends, for a bounded time and size.
template <class Stream>
void Session<Stream>::discardAndClose() {
  shutdownSend(stream_);
  expireAfter(kDiscardDeadline);
  discard();
}

template <class Stream>
void Session<Stream>::discard() {
  stream_.async_read_some(asio::buffer(scratch_),
                          [self = self()](beast::error_code error, std::size_t n) {
                            self->discarded_ += n;
                            if (error || self->discarded_ > kMaxDiscardedBytes)
                              return self->close();
                            self->discard();
                          });
}

template <class Stream>
void Session<Stream>::close() {
  expireNever();
  answerTimer_.cancel();
  keepAliveTimer_.cancel();
  if (idleEntry_) core_.idleSessions.remove(*std::exchange(idleEntry_, std::nullopt));
  if (streamEntry_) core_.streams.remove(*std::exchange(streamEntry_, std::nullopt));
  if (sink_) sink_->close();
  shutdownAndClose(stream_);
}

template <class Stream>
void Session<Stream>::beginStream(std::shared_ptr<EventStreamSink> sink, std::uint64_t entry) {
  answerTimer_.cancel();
  sink_ = std::move(sink);
  streamEntry_ = entry;
  auto head = std::make_shared<http::response<http::empty_body>>(http::status::ok, 11);
  head->set(http::field::content_type, "text/event-stream");
  head->set(http::field::cache_control, "no-cache");
  head->set("X-Accel-Buffering", "no");
  head->chunked(true);
  auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*head);
  expireAfter(core_.options.writeDeadline);
  isWriting_ = true;
  http::async_write_header(stream_, *serializer,
                           [self = self(), head, serializer](beast::error_code error, std::size_t) {
                             self->isWriting_ = false;
                             if (error) return self->close();
                             self->expireNever();
                             self->lastSent_ = asio::steady_timer::clock_type::now();
                             self->watchForClose();
                             self->keepAlive();
                             self->flushEvents();
                           });
}

// A tab that closes shows up as the end of its connection; anything it sends is ignored.
template <class Stream>
void Session<Stream>::watchForClose() {
  stream_.async_read_some(asio::buffer(scratch_),
                          [self = self()](beast::error_code error, std::size_t) {
                            if (error) return self->close();
                            self->watchForClose();
                          });
}

// A comment once the stream has carried nothing for the interval: a stream whose events come
// more often carries none.
template <class Stream>
void Session<Stream>::keepAlive() {
  keepAliveTimer_.expires_at(lastSent_ + core_.options.eventKeepAlive);
  keepAliveTimer_.async_wait([self = self()](beast::error_code error) {
    if (error || !self->sink_) return;
    const auto now = asio::steady_timer::clock_type::now();
    if (now >= self->lastSent_ + self->core_.options.eventKeepAlive) {
      if (self->sink_->isIdle()) self->sink_->push(": keep-alive\n\n");
      self->lastSent_ = now;  // a write still under way counts too
    }
    self->keepAlive();
  });
}

// One message at a time, each within the write deadline: a client that stops reading is closed
// and holds no more than what waits in its sink.
template <class Stream>
void Session<Stream>::flushEvents() {
  if (isWriting_ || !sink_) return;
  auto next = sink_->take();
  if (!next) {
    const auto ending = sink_->ending();
    if (ending == EventStreamSink::Ending::cut) return close();
    if (ending == EventStreamSink::Ending::clean) endStream();
    return;
  }
  isWriting_ = true;
  auto message = std::make_shared<std::string>(std::move(*next));
  expireAfter(core_.options.writeDeadline);
  asio::async_write(stream_, http::make_chunk(asio::buffer(*message)),
                    [self = self(), message](beast::error_code error, std::size_t) {
                      self->isWriting_ = false;
                      if (error) return self->close();
                      self->expireNever();
                      self->lastSent_ = asio::steady_timer::clock_type::now();
                      self->flushEvents();
                    });
}

// The end of the chunked body, then the end of the connection.
template <class Stream>
void Session<Stream>::endStream() {
  isWriting_ = true;
  expireAfter(core_.options.writeDeadline);
  asio::async_write(stream_, http::make_chunk_last(),
                    [self = self()](beast::error_code, std::size_t) {
                      self->isWriting_ = false;
                      self->close();
                    });
}

template class Session<tcp::socket>;
template class Session<beast::test::stream>;

}  // namespace lumeno::net::detail
