/*
 * Keeps a bounded queue of outgoing server-sent messages per stream and hands them to the
 * connection one at a time. `push` and `finish` set `isFlushing_` and call `wake` only on the
 * change from false, so at most one wake is pending. The connection then calls `take` until it
 * gets none, which clears `isFlushing_`, and asks `ending()` whether to close cleanly or cut.
 * `queuedTotal_` is shared by every stream, so each change to `queuedBytes_` is mirrored there,
 * and the destructor subtracts what is left. `HttpEventStream` forwards each call to its sink.
 */
#include "net/http_event_stream.h"

#include <algorithm>
#include <utility>

namespace lumeno::net {

namespace detail {

EventStreamSink::EventStreamSink(std::size_t maxQueued, std::size_t maxQueuedBytes,
                                 std::shared_ptr<std::atomic<std::size_t>> queuedTotal)
    : maxQueued_(std::max<std::size_t>(1, maxQueued)),
      maxQueuedBytes_(maxQueuedBytes),
      queuedTotal_(std::move(queuedTotal)) {}

EventStreamSink::~EventStreamSink() {
  *queuedTotal_ -= queuedBytes_;
}

void EventStreamSink::dropFront() {
  queuedBytes_ -= queue_.front().text.size();
  *queuedTotal_ -= queue_.front().text.size();
  queue_.pop_front();
}

void EventStreamSink::push(std::string message, std::string_view kind) {
  {
    std::lock_guard lock(mutex_);
    if (!isOpen_ || isFinishing_) return;
    if (!kind.empty()) {
      // Each push with a kind removes any earlier one, so at most one message of a kind is ever
      // waiting.
      const auto same = std::ranges::find(queue_, kind, &Message::kind);
      if (same != queue_.end()) {
        queuedBytes_ -= same->text.size();
        *queuedTotal_ -= same->text.size();
        queue_.erase(same);
      }
    }
    queuedBytes_ += message.size();
    *queuedTotal_ += message.size();
    queue_.push_back({std::string(kind), std::move(message)});
    const auto isOverLimits = [&] {
      // With limits of 8 messages and 1000 bytes, 3 messages totalling 1200 bytes lose their
      // oldest until the bytes fit or one is left; a single message over 1000 bytes stays.
      return queue_.size() > maxQueued_ || (queuedBytes_ > maxQueuedBytes_ && queue_.size() > 1);
    };
    if (isLossless_ && isOverLimits()) {
      // Every message counts: rather than lose one, the stream is cut.
      while (!queue_.empty()) dropFront();
      // With the queue empty and `isFinishing_` set, later pushes are dropped and `ending()`
      // reports cut.
      isFinishing_ = isCut_ = true;
    }
    // The newest message always stays, however large.
    while (isOverLimits()) dropFront();
    // A pending wake or a write under way will also take this message, so no second wake is
    // needed.
    if (isFlushing_) return;
    isFlushing_ = true;
  }
  wake();
}

void EventStreamSink::setLossless() {
  std::lock_guard lock(mutex_);
  isLossless_ = true;
}

void EventStreamSink::finish() {
  {
    std::lock_guard lock(mutex_);
    if (!isOpen_ || isFinishing_) return;
    isFinishing_ = true;
    if (isFlushing_) return;
    isFlushing_ = true;
  }
  wake();
}

EventStreamSink::Ending EventStreamSink::ending() {
  std::lock_guard lock(mutex_);
  // Returns none while messages still wait, before `finish()`, or once the stream is closed.
  if (!isOpen_ || !isFinishing_ || !queue_.empty()) return Ending::none;
  return isCut_ ? Ending::cut : Ending::clean;
}

std::optional<std::string> EventStreamSink::take() {
  std::lock_guard lock(mutex_);
  // Clearing `isFlushing_` here lets the next `push` or `finish` wake the connection again.
  if (queue_.empty() || !isOpen_) {
    isFlushing_ = false;
    return std::nullopt;
  }
  std::string message = std::move(queue_.front().text);
  queuedBytes_ -= message.size();
  *queuedTotal_ -= message.size();
  queue_.pop_front();
  return message;
}

bool EventStreamSink::isIdle() {
  std::lock_guard lock(mutex_);
  return queue_.empty() && !isFlushing_;
}

bool EventStreamSink::isOpen() {
  std::lock_guard lock(mutex_);
  return isOpen_;
}

void EventStreamSink::close() {
  std::function<void()> observer;
  {
    std::lock_guard lock(mutex_);
    isOpen_ = false;
    while (!queue_.empty()) dropFront();
    observer = std::exchange(onClose_, nullptr);
  }
  // Runs outside the lock, so the observer may call back into this sink without deadlocking on the
  // non-recursive mutex.
  if (observer) observer();
}

void EventStreamSink::setCloseObserver(std::function<void()> observer) {
  {
    std::lock_guard lock(mutex_);
    if (isOpen_) {
      onClose_ = std::move(observer);
      return;
    }
  }
  // If the stream has already closed, the observer runs at once on the caller's thread.
  if (observer) observer();
}

}  // namespace detail

void HttpEventStream::send(std::string message) {
  sink_->push(std::move(message));
}

void HttpEventStream::replace(std::string_view kind, std::string message) {
  sink_->push(std::move(message), kind);
}

bool HttpEventStream::isOpen() const {
  return sink_->isOpen();
}

void HttpEventStream::setLossless() {
  sink_->setLossless();
}

void HttpEventStream::finish() {
  sink_->finish();
}

void HttpEventStream::setCloseObserver(std::function<void()> onClose) {
  sink_->setCloseObserver(std::move(onClose));
}

}  // namespace lumeno::net
