#pragma once
// The HTTP client: libcurl's multi interface driven by one worker thread of its own.
//
// Every started request ends in exactly one call of its callback, on the worker thread: with the
// answer, with a transport error, with a rejection of its URL (nothing is sent), or with a
// cancellation when the client shuts down. TLS peers are always verified; plain http:// is allowed
// only for loopback hosts. Connections are kept and reused between requests to the same server.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "net/http_headers.h"
#include "platform/error.h"

namespace lumeno::net {

struct HttpResponse {
  int status = 0;
  HttpHeaders headers;
};

struct HttpRequest {
  std::string url;
  std::string method = "GET";
  HttpHeaders headers;
  std::string body;
  // The whole transfer, however steadily its answer arrives.
  std::chrono::milliseconds timeout = std::chrono::seconds(60);
  // When set, the transfer also ends once nothing has arrived for this long (no byte of the
  // answer's head or body, counted from the start): a stream that keeps coming can then be given
  // a long `timeout`, while one that has stalled still ends soon. Ends like `timeout` does.
  std::optional<std::chrono::milliseconds> stallTimeout;
  // A longer answer ends the transfer with an error instead of growing memory without bound.
  std::size_t maxResponseBytes = 64 * 1024 * 1024;
  // When set, each piece of the body is handed here as it arrives (on the worker thread, the
  // status and header fields known by then) instead of being kept: the reply's `body` is empty.
  // `maxResponseBytes` still bounds the running total. Returning false ends the transfer with an
  // error, as a cancel() does.
  std::function<bool(const HttpResponse& head, std::string_view piece)> onBodyPiece;
};

// What one request ends with. A successful transfer has `body` (possibly empty) and `response`;
// a failed one has `error` (domain "curl", libcurl's code and message).
struct HttpReply {
  std::optional<std::string> body;
  std::optional<HttpResponse> response;
  std::optional<platform::Error> error;
};

using HttpCallback = std::move_only_function<void(HttpReply)>;
// Names a started request for cancel(); 0 is never used.
using HttpRequestId = std::uint64_t;

// Ok for https:// URLs and for http:// URLs whose host is loopback (127.0.0.0/8, localhost,
// [::1]); otherwise the error a request for that URL fails with.
platform::Result<void> checkUrlAllowed(std::string_view url);

// `url` with its user info (a name and password before "@") replaced by "***", for messages and
// console lines: credentials in a URL are never printed. Text that is no URL is redacted the same.
std::string redactedUrl(std::string_view url);

// A configured server base such as "https://api.example.com" or "http://127.0.0.1:8080": scheme,
// host and optional port only (a trailing "/" is dropped), so that fixed paths can be appended.
// Anything else (a path, a query, user info, a disallowed URL) is an error that says why.
platform::Result<std::string> serverBase(std::string_view text);

// What a request that cancel() ended, or that a piece handler refused, ends with.
platform::Error requestCancelledError();

// Adds `name: value` to every request to the server `base` (as serverBase gives it) that any client
// of this process sends: the access token of an embedded server that this process started.
void addServerHeader(std::string base, std::string name, std::string value);

class HttpClient {
 public:
  HttpClient();
  // Cancels what is still in flight (each callback gets an error) and joins the worker.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The process's client, created on first use and shut down when the process exits.
  static HttpClient& shared();

  // Callable from any thread. `callback` runs on the worker thread, never inside start(); after
  // shutdown() it is called at once with a cancellation error. It must not block for long: every
  // other transfer waits for it.
  HttpRequestId start(HttpRequest request, HttpCallback callback);
  // Ends a request still in flight: its callback gets requestCancelledError(), unless the answer
  // has come first. Callable from any thread; an unknown or finished id does nothing.
  void cancel(HttpRequestId id);

  // Cancels every pending request and stops the worker. Idempotent; callable from any thread but
  // the worker's.
  void shutdown();

 private:
  struct Transfer;
  void work();
  void begin(std::unique_ptr<Transfer> transfer);
  void finishCompleted();
  void endCancelled(const std::vector<HttpRequestId>& ids);
  // Ends the transfers past their stall timeout; returns how long until the next one may be.
  std::chrono::milliseconds endStalled();

  std::mutex mutex_;
  std::vector<std::unique_ptr<Transfer>> incoming_;  // guarded by mutex_
  std::vector<HttpRequestId> cancelled_;             // guarded by mutex_
  HttpRequestId lastId_ = 0;                         // guarded by mutex_
  bool isStopping_ = false;                          // guarded by mutex_
  void* multi_ = nullptr;                            // CURLM*, owned; touched by the worker only
  std::vector<std::unique_ptr<Transfer>> active_;    // worker only
  std::thread worker_;
};

}  // namespace lumeno::net
