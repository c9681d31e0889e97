#include "platform/http_session.h"

#include <algorithm>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/write.hpp>
#include <cctype>
#include <utility>

namespace lumeno::platform::detail {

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

}  // namespace

Session::Session(HttpServer::Core& core, tcp::socket socket)
    : core_(core),
      stream_(std::move(socket)),
      buffer_(core.options.maxHeaderBytes + 64 * 1024),
      answerTimer_(stream_.get_executor()),
      keepAliveTimer_(stream_.get_executor()) {
  ++core_.connections;
}

Session::~Session() {
  endBody();
  if (idleEntry_) core_.idleSessions.remove(*idleEntry_);
  if (streamEntry_) core_.streamSessions.remove(*streamEntry_);
  if (sink_) {
    sink_->close();
    --core_.eventStreams;
  }
  --core_.connections;
}

void Session::start() {
  beast::error_code ignored;
  stream_.socket().set_option(tcp::no_delay(true), ignored);
  readHead();
}

void Session::closeLater(const std::shared_ptr<Session>& session) {
  session->core_.post(session->stream_.get_executor(), [session] { session->close(); });
}

void Session::readHead() {
  core_.newParser(parser_);
  route_ = nullptr;
  request_ = {};
  if (buffer_.size() > 0) return readHeadBytes();  // the next request came with the last one
  waitForRequest();
}

// Idle until a request begins: the first to go when the connections reach their cap.
void Session::waitForRequest() {
  idleEntry_ = core_.idleSessions.add(weak_from_this());
  stream_.expires_after(core_.options.idleDeadline);
  stream_.async_read_some(
      buffer_.prepare(kFirstRead),
      [self = shared_from_this()](beast::error_code error, std::size_t received) {
        self->buffer_.commit(received);
        const bool isStillIdle =
            self->idleEntry_ && self->core_.idleSessions.remove(*self->idleEntry_);
        self->idleEntry_.reset();
        if (error || !isStillIdle) return self->close();  // gone, idle too long, or made room
        self->readHeadBytes();
      });
}

void Session::readHeadBytes() {
  stream_.expires_after(core_.options.headDeadline);
  http::async_read_header(
      stream_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code error, std::size_t) { self->onHead(error); });
}

void Session::onHead(beast::error_code error) {
  const bool isDeclaredTooLarge = error == http::error::body_limit;
  if (error && !isDeclaredTooLarge) return refuseBroken(error);
  auto admission = core_.admit(parser_->get(), isDeclaredTooLarge);
  if (admission.refusal) return refuse(std::move(*admission.refusal));
  route_ = admission.route;
  request_ = std::move(admission.request);
  beast::error_code peerError;
  const auto peer = stream_.socket().remote_endpoint(peerError);
  if (!peerError) request_.peerAddress = peer.address().to_string();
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
void Session::readBody() {
  bodyClaim_ = core_.newBodyClaim();
  receivingEntry_ = core_.receivingBodies.add(weak_from_this(), bodyClaim_);
  stream_.expires_after(core_.options.bodyDeadline);
  readMoreBody();
}

// When the budget is full, the slowest bodies being received make room, one by one.
bool Session::claimBody(std::size_t total) {
  while (!bodyClaim_->claimUpTo(total)) {
    if (bodyClaim_->isRevoked()) return false;  // this one was the slowest
    auto slowest =
        core_.receivingBodies.takeSlowest(receivingEntry_.value_or(0), core_.options.slowBodyAge);
    if (!slowest) return false;
    closeLater(slowest);
  }
  return true;
}

// The body is answered or dropped: its bytes go back to the budget.
void Session::endBody() {
  if (receivingEntry_) core_.receivingBodies.remove(*std::exchange(receivingEntry_, std::nullopt));
  if (bodyClaim_) std::exchange(bodyClaim_, nullptr)->release();
}

void Session::readMoreBody() {
  http::async_read_some(
      stream_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code error, std::size_t) {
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
void Session::refuseBroken(beast::error_code error) {
  if (auto answer = core_.answerToBroken(error)) return refuse(std::move(*answer));
  close();
}

template <class Work>
void Session::onSession(const std::weak_ptr<HttpServer::Core>& core, std::weak_ptr<Session> weak,
                        Work work) {
  auto server = core.lock();
  if (!server) return;
  server->postToContext([weak = std::move(weak), work = std::move(work)]() mutable {
    if (auto self = weak.lock()) {
      net::dispatch(self->stream_.get_executor(),
                    [self, work = std::move(work)]() mutable { work(*self); });
    }
  });
}

void Session::dispatch() {
  stream_.expires_never();
  auto exchange = std::make_shared<Exchange>();
  std::weak_ptr<HttpServer::Core> core = core_.weak_from_this();
  std::weak_ptr<Session> weak = weak_from_this();
  exchange->deliver = [core, weak](HttpServerResponse response) {
    onSession(core, weak, [response = std::move(response)](Session& self) mutable {
      self.answer(std::move(response));
    });
  };
  exchange->openStream = [weak, core]() -> std::shared_ptr<HttpEventStream> {
    auto server = core.lock();
    if (!server) return nullptr;
    if (server->eventStreams.fetch_add(1) >= server->options.maxEventStreams) {
      // The oldest stream makes room; a browser's EventSource comes back on its own.
      if (auto oldest = server->streamSessions.takeOldest()) {
        closeLater(oldest);
      } else {
        --server->eventStreams;
        onSession(core, weak, [](Session& self) {
          self.answer(self.core_.answers.error(503, "Too many event streams are open; try again."));
        });
        return nullptr;
      }
    }
    auto sink = std::make_shared<EventStreamSink>(server->options.maxQueuedEvents,
                                                  server->options.maxQueuedEventBytes,
                                                  server->eventBytesQueued);
    sink->wake = [core, weak] { onSession(core, weak, [](Session& self) { self.flushEvents(); }); };
    server->postToContext([core, weak, sink] {
      if (auto self = weak.lock()) {
        net::dispatch(self->stream_.get_executor(), [self, sink] { self->beginStream(sink); });
        return;
      }
      sink->close();
      if (auto s = core.lock()) --s->eventStreams;
    });
    return std::make_shared<HttpEventStream>(sink);
  };
  answerTimer_.expires_after(core_.options.answerDeadline);
  answerTimer_.async_wait([self = shared_from_this(), exchange](beast::error_code error) {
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

void Session::answer(HttpServerResponse response) {
  answerTimer_.cancel();
  request_ = {};
  endBody();
  write(toBeast(std::move(response), keepAlive_), keepAlive_ ? After::readNext : After::close);
}

// Answers a request whose body was not read: the connection cannot carry another one.
void Session::refuse(HttpServerResponse response) {
  keepAlive_ = false;
  // What arrived of the body goes with its claim, not after the discarding.
  parser_.reset();
  request_ = {};
  endBody();
  write(toBeast(std::move(response), false), After::discardAndClose);
}

void Session::write(http::response<http::string_body> message, After after) {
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
void Session::discardAndClose() {
  beast::error_code ignored;
  stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  stream_.expires_after(kDiscardDeadline);
  discard();
}

void Session::discard() {
  stream_.async_read_some(net::buffer(scratch_),
                          [self = shared_from_this()](beast::error_code error, std::size_t n) {
                            self->discarded_ += n;
                            if (error || self->discarded_ > kMaxDiscardedBytes)
                              return self->close();
                            self->discard();
                          });
}

void Session::close() {
  beast::error_code ignored;
  answerTimer_.cancel();
  keepAliveTimer_.cancel();
  if (idleEntry_) core_.idleSessions.remove(*std::exchange(idleEntry_, std::nullopt));
  if (streamEntry_) core_.streamSessions.remove(*std::exchange(streamEntry_, std::nullopt));
  if (sink_) sink_->close();
  stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
  stream_.close();
}

void Session::beginStream(std::shared_ptr<EventStreamSink> sink) {
  answerTimer_.cancel();
  sink_ = std::move(sink);
  streamEntry_ = core_.streamSessions.add(weak_from_this());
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
void Session::watchForClose() {
  stream_.socket().async_read_some(
      net::buffer(scratch_), [self = shared_from_this()](beast::error_code error, std::size_t) {
        if (error) return self->close();
        self->watchForClose();
      });
}

void Session::keepAlive() {
  keepAliveTimer_.expires_after(core_.options.eventKeepAlive);
  keepAliveTimer_.async_wait([self = shared_from_this()](beast::error_code error) {
    if (error || !self->sink_) return;
    if (self->sink_->isIdle()) self->sink_->push(": keep-alive\n\n");
    self->keepAlive();
  });
}

// One message at a time, each within the write deadline: a client that stops reading is closed
// and holds no more than what waits in its sink.
void Session::flushEvents() {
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
void Session::endStream() {
  isWriting_ = true;
  stream_.expires_after(core_.options.writeDeadline);
  net::async_write(stream_, http::make_chunk_last(),
                   [self = shared_from_this()](beast::error_code, std::size_t) {
                     self->isWriting_ = false;
                     self->close();
                   });
}

}  // namespace lumeno::platform::detail
