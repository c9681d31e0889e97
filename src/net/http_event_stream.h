#pragma once
// A server-sent event stream to one client, and what the server keeps for it until it is sent.

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace lumeno::net {

namespace detail {

// The messages waiting for one stream's connection. A client that reads too slowly holds at most
// `maxQueued` messages and about `maxQueuedBytes`: the oldest go first, and a message of a kind
// replaces the one of that kind still waiting, so a stalled client costs one picture, not all.
class EventStreamSink {
 public:
  EventStreamSink(std::size_t maxQueued, std::size_t maxQueuedBytes,
                  std::shared_ptr<std::atomic<std::size_t>> queuedTotal);
  ~EventStreamSink();

  std::function<void()> wake;  // asks the connection to write what is queued; set once

  void push(std::string message, std::string_view kind = {});
  // From now on a client too slow to keep up loses the stream rather than single messages.
  void setLossless();
  // Ends the stream once what is queued has been written; later messages are dropped.
  void finish();
  // The next message to write; none (and flushing ends) when nothing waits.
  std::optional<std::string> take();
  // How the stream ends once take() has nothing more: not yet, cleanly, or cut.
  enum class Ending { none, clean, cut };
  Ending ending();
  bool isIdle();
  bool isOpen();
  void close();
  void setCloseObserver(std::function<void()> observer);

 private:
  struct Message {
    std::string kind;
    std::string text;
  };
  void dropFront();  // with the mutex held

  const std::size_t maxQueued_;
  const std::size_t maxQueuedBytes_;
  const std::shared_ptr<std::atomic<std::size_t>> queuedTotal_;  // every stream's queued bytes
  std::mutex mutex_;
  std::deque<Message> queue_;
  std::size_t queuedBytes_ = 0;
  bool isOpen_ = true;
  bool isFlushing_ = false;  // a wake is on its way or the connection is writing
  bool isLossless_ = false;
  bool isFinishing_ = false;  // ends once the queue is written
  bool isCut_ = false;        // ends at once, without the end of the chunked body
  std::function<void()> onClose_;
};

}  // namespace detail

// A server-sent event stream to one client. Thread-safe. A client that does not read in time is
// closed; until then it holds only what it has not been sent yet, within the server's limits.
class HttpEventStream {
 public:
  explicit HttpEventStream(std::shared_ptr<detail::EventStreamSink> sink)
      : sink_(std::move(sink)) {}
  // Queues one whole message ("event: ...\ndata: ...\n\n") for the client.
  void send(std::string message);
  // Queues a message that supersedes earlier ones of `kind` (a whole picture, a state): one of
  // that kind that is still waiting is dropped.
  void replace(std::string_view kind, std::string message);
  // False once the client has gone or the server has stopped.
  bool isOpen() const;
  // From now on a client too slow to keep up loses the stream (its connection is cut) rather
  // than single messages: for streams whose every message counts.
  void setLossless();
  // Ends the stream once what is queued has been written; later messages are dropped.
  void finish();
  // Calls `onClose` once when the stream closes (at once if it already has), on whichever thread
  // closes it (an I/O thread or the one stopping the server). Replaces an earlier call's.
  void setCloseObserver(std::function<void()> onClose);

 private:
  std::shared_ptr<detail::EventStreamSink> sink_;
};

}  // namespace lumeno::net
