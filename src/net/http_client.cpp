/*
 * Sends HTTP requests on one worker thread that drives a libcurl multi handle. start() and
 * cancel() only queue a Transfer or an id under mutex_ and wake the worker with curl_multi_wakeup.
 * The worker's loop begins queued transfers, ends cancelled and stalled ones, lets libcurl run,
 * and hands each finished transfer's reply to its callback outside the lock. A Transfer owns its
 * easy handle, header list, body and callback, and libcurl calls back into it through its address.
 * URLs must be https, or http to a loopback host, and headers registered per server base are added
 * in start().
 */
#include "net/http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/console.h"

namespace lumeno::net {

namespace {

// The worker's longest wait for something to do.
constexpr std::chrono::milliseconds kLongestPoll{1000};

// Also strips CR and LF, since libcurl hands header lines over with their line ending.
std::string_view trim(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string lowercase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool isLoopbackHost(const std::string& host) {
  if (host == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    in6_addr v6{};
    const std::string inner = host.substr(1, host.size() - 2);
    return inet_pton(AF_INET6, inner.c_str(), &v6) == 1 &&
           std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
  }
  return false;
}

// A method is an HTTP token; header fields must not smuggle in line breaks.
bool isToken(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("!#$%&'*+-.^_`|~", c);
  });
}

bool hasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != text.npos;
}

// Carries the same code as requestCancelledError, so only the description tells a shutdown apart
// from a stopped request.
platform::Error cancellation() {
  return platform::Error{"curl", CURLE_ABORTED_BY_CALLBACK,
                         "The request was cancelled because the HTTP client shut down."};
}

}  // namespace

platform::Error requestCancelledError() {
  return platform::Error{"curl", CURLE_ABORTED_BY_CALLBACK, "The request was stopped."};
}

namespace {

// curl_global_init must run before any other libcurl use and is not itself thread-safe, so
// call_once runs it once, whichever thread gets here first.
void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::string redactedUrl(std::string_view url) {
  const auto schemeEnd = url.find("://");
  const std::size_t authority = schemeEnd == url.npos ? 0 : schemeEnd + 3;
  const std::size_t authorityEnd = std::min(url.find_first_of("/?#", authority), url.size());
  const std::size_t at = url.substr(0, authorityEnd).rfind('@');
  if (at == url.npos || at < authority) return std::string(url);
  std::string redacted(url.substr(0, authority));
  redacted += "***";
  redacted += url.substr(at);
  return redacted;
}

namespace {

struct UrlParts {
  std::string scheme;  // lower case
  std::string host;    // lower case; an IPv6 address in brackets
};

// Uses libcurl's own URL parser, so the scheme and host checked here are the ones libcurl will
// fetch from; a part libcurl cannot give comes back empty.
platform::Result<UrlParts> parseUrl(std::string_view url) {
  initialiseCurlOnce();
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  const std::string text(url);
  if (CURLUcode rc = curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0); rc != CURLUE_OK) {
    return platform::fail(
        "curl", CURLE_URL_MALFORMAT,
        "The URL \"" + redactedUrl(url) + "\" is not valid: " + curl_url_strerror(rc) + ".");
  }
  auto part = [&](CURLUPart which) {
    char* value = nullptr;
    std::string result;
    if (curl_url_get(parsed.get(), which, &value, 0) == CURLUE_OK && value) result = value;
    curl_free(value);
    return lowercase(result);
  };
  return UrlParts{part(CURLUPART_SCHEME), part(CURLUPART_HOST)};
}

platform::Result<UrlParts> allowedUrl(std::string_view url) {
  auto parts = parseUrl(url);
  // A parse error is returned as it is; https is allowed for any host.
  if (!parts || parts->scheme == "https") return parts;
  if (parts->scheme != "http") {
    return platform::fail(
        "curl", CURLE_UNSUPPORTED_PROTOCOL,
        "Only https:// URLs (and http:// to loopback hosts) are supported, not \"" +
            redactedUrl(url) + "\".");
  }
  if (isLoopbackHost(parts->host)) return parts;
  return platform::fail(
      "curl", CURLE_UNSUPPORTED_PROTOCOL,
      "Plain http:// is allowed only for loopback hosts (127.0.0.0/8, localhost, [::1]); "
      "use https:// for \"" +
          redactedUrl(url) + "\".");
}

}  // namespace

platform::Result<void> checkUrlAllowed(std::string_view url) {
  if (auto allowed = allowedUrl(url); !allowed) return std::unexpected(allowed.error());
  return {};
}

platform::Result<std::string> serverBase(std::string_view text) {
  std::string base(trim(text));
  if (base.ends_with('/')) base.pop_back();
  const auto schemeEnd = base.find("://");
  const bool hasOnlyAuthority = schemeEnd != std::string::npos &&
                                base.find_first_of("/?#@ ", schemeEnd + 3) == std::string::npos &&
                                base.size() > schemeEnd + 3;
  if (!hasOnlyAuthority) {
    std::string description = "\"";
    description += redactedUrl(text);
    description += "\" is not a server base; expected https://host or https://host:port.";
    return platform::fail("curl", CURLE_URL_MALFORMAT, std::move(description));
  }
  if (auto allowed = checkUrlAllowed(base + "/"); !allowed) return std::unexpected(allowed.error());
  return base;
}

// Each Transfer sits behind a unique_ptr, so its address stays fixed while the vectors holding it
// grow. That address is given to libcurl as WRITEDATA, HEADERDATA and PRIVATE, and errorText
// serves as libcurl's error buffer.
struct HttpClient::Transfer {
  HttpRequestId id = 0;
  HttpRequest request;
  HttpCallback callback;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  std::string body;
  HttpResponse response;
  // Counts pieces handed to onBodyPiece too, so maxResponseBytes also caps streamed answers.
  std::size_t received = 0;  // body bytes so far, kept or handed on
  bool isTooLarge = false;
  bool isRefused = false;                             // the piece handler wanted no more
  std::chrono::steady_clock::time_point lastArrival;  // of a byte of the answer, or the start
  char errorText[CURL_ERROR_SIZE] = {};

  // Each path that drops a Transfer removes its easy handle from the multi handle first; a
  // transfer whose prepare() failed was never added.
  ~Transfer() {
    curl_slist_free_all(headerList);
    if (easy) curl_easy_cleanup(easy);
  }

  // Hands the reply over; a throwing callback must not take the worker down with it.
  void finish(HttpReply reply) {
    try {
      callback(std::move(reply));
    } catch (const std::exception& e) {
      platform::consoleLog(std::string("[http] a request callback threw: ") + e.what());
    } catch (...) {
      platform::consoleLog("[http] a request callback threw");
    }
  }

  void finishWithError(platform::Error error) {
    HttpReply reply;
    reply.error = std::move(error);
    finish(std::move(reply));
  }

  // libcurl's write callback: any return other than bytes aborts the transfer. Example: with
  // maxResponseBytes 1000 and 900 received, a 200-byte piece sets isTooLarge and keeps nothing of
  // it.
  static size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    transfer->lastArrival = std::chrono::steady_clock::now();
    if (transfer->received + bytes > transfer->request.maxResponseBytes) {
      transfer->isTooLarge = true;
      return 0;  // libcurl ends the transfer with CURLE_WRITE_ERROR
    }
    transfer->received += bytes;
    if (!transfer->request.onBodyPiece) {
      transfer->body.append(data, bytes);
      return bytes;
    }
    // The status is read on each piece so that the piece handler sees the response as it stands,
    // headers included.
    long status = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    transfer->response.status = static_cast<int>(status);
    if (!transfer->request.onBodyPiece(transfer->response, std::string_view(data, bytes))) {
      transfer->isRefused = true;
      return 0;
    }
    return bytes;
  }

  // The blank line ending a header block trims to nothing and, having no colon, is skipped. The
  // return must equal the size, or libcurl aborts.
  static size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    transfer->lastArrival = std::chrono::steady_clock::now();
    const std::string_view line = trim(std::string_view(data, size * count));
    if (line.starts_with("HTTP/")) {
      // A new status line (after "100 Continue" or a redirect) starts a new header block.
      transfer->response.headers = {};
    } else if (auto colon = line.find(':'); colon != line.npos) {
      transfer->response.headers.add(std::string(trim(line.substr(0, colon))),
                                     std::string(trim(line.substr(colon + 1))));
    }
    return size * count;
  }

  // Prepares the easy handle, or says why the request cannot be sent.
  platform::Result<void> prepare() {
    // All checks come before any handle is created. A header list already built is freed by the
    // destructor if a later step fails.
    auto url = allowedUrl(request.url);
    if (!url) return std::unexpected(url.error());
    if (!isToken(request.method)) {
      return platform::fail("curl", CURLE_BAD_FUNCTION_ARGUMENT,
                            "\"" + request.method + "\" is not a valid HTTP method.");
    }
    for (const auto& [name, value] : request.headers.fields()) {
      if (!isToken(name) || hasLineBreak(value)) {
        return platform::fail("curl", CURLE_BAD_FUNCTION_ARGUMENT,
                              "The header field \"" + name + "\" is not valid.");
      }
      // "Name;" is libcurl's way to send a field with an empty value.
      const std::string field = value.empty() ? name + ";" : name + ": " + value;
      headerList = curl_slist_append(headerList, field.c_str());
    }
    // No "Expect: 100-continue" round trip before large bodies.
    headerList = curl_slist_append(headerList, "Expect:");

    easy = curl_easy_init();
    if (!easy)
      return platform::fail("curl", CURLE_OUT_OF_MEMORY, "libcurl could not create a transfer.");
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // NOSIGNAL keeps libcurl from using signals for its timeouts, which a multithreaded program
    // needs.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    if (isLoopbackHost(url->host)) {
      // Loopback servers are this machine's own: no proxy of any setting (http_proxy, all_proxy,
      // no_proxy) may see what is sent to them.
      curl_easy_setopt(easy, CURLOPT_PROXY, "");
    } else {
      // A remote host is https only; through a proxy it is always a CONNECT tunnel, so the proxy
      // sees the host name and never the request.
      curl_easy_setopt(easy, CURLOPT_HTTPPROXYTUNNEL, 1L);
    }

    // HEAD asks for no body and GET needs nothing. POST always sends request.body, even when
    // empty. Other methods are sent by name and carry a body only when one is given.
    if (request.method == "HEAD") {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (request.method != "GET") {
      if (request.method != "POST")
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
      if (request.method == "POST" || !request.body.empty()) {
        // The explicit size lets a body with NUL bytes go out whole. POSTFIELDS does not copy, and
        // request.body lives in this Transfer until it is destroyed.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
      }
    }
    return {};
  }

  // Builds the reply from libcurl's result code. On failure the response is kept only if a status
  // line arrived. The description is libcurl's error buffer, or else the generic text for the
  // code.
  HttpReply replyFor(CURLcode code) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    HttpReply reply;
    if (code == CURLE_OK) {
      reply.body = std::move(body);
      reply.response = std::move(response);
      return reply;
    }
    if (status != 0) reply.response = std::move(response);
    std::string description = errorText[0] ? errorText : curl_easy_strerror(code);
    // A too-large body shows up as a write error from libcurl, so the reason is rewritten here.
    if (isTooLarge) {
      description =
          "The response is longer than " + std::to_string(request.maxResponseBytes) + " bytes.";
    }
    // A refusal from the piece handler is reported as a stop, not as libcurl's write error.
    if (isRefused) {
      reply.error = requestCancelledError();
      return reply;
    }
    reply.error = platform::Error{"curl", code, std::move(description)};
    return reply;
  }
};

// The worker starts last, once multi_ is set up, since it uses multi_ at once.
HttpClient::HttpClient() {
  initialiseCurlOnce();
  multi_ = curl_multi_init();
  // Fewer parallel connections than a small server has threads: later requests queue and reuse.
  curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
  worker_ = std::thread([this] { work(); });
}

HttpClient::~HttpClient() {
  shutdown();
}

HttpClient& HttpClient::shared() {
  // Constructed first so that it outlives the client, whose last callbacks may still log.
  platform::Console::shared();
  static HttpClient client;
  return client;
}

namespace {

struct ServerHeader {
  std::string base;
  std::string name;
  std::string value;
};

// Headers added to every request sent to a server base. They are shared by every HttpClient and
// guarded by their own mutex.
struct ServerHeaders {
  std::mutex mutex;
  std::vector<ServerHeader> headers;
};

ServerHeaders& serverHeaders() {
  static ServerHeaders shared;
  return shared;
}

// Whether `url` is on the server `base`: the base itself, or followed by a path or query.
bool isOnServer(std::string_view url, std::string_view base) {
  return url.starts_with(base) &&
         (url.size() == base.size() || url[base.size()] == '/' || url[base.size()] == '?');
}

}  // namespace

// Replaces any earlier value for the same base and name, compared exactly, so the last call wins.
void addServerHeader(std::string base, std::string name, std::string value) {
  auto& shared = serverHeaders();
  std::lock_guard lock(shared.mutex);
  std::erase_if(shared.headers,
                [&](const ServerHeader& h) { return h.base == base && h.name == name; });
  shared.headers.push_back({std::move(base), std::move(name), std::move(value)});
}

// A registered header is added only when the request has none of that name. When the client is
// stopping, the callback runs at once on the caller's thread, before start() returns.
HttpRequestId HttpClient::start(HttpRequest request, HttpCallback callback) {
  {
    auto& shared = serverHeaders();
    std::lock_guard lock(shared.mutex);
    for (const auto& header : shared.headers) {
      if (isOnServer(request.url, header.base) && !request.headers.value(header.name))
        request.headers.add(header.name, header.value);
    }
  }
  auto transfer = std::make_unique<Transfer>();
  transfer->request = std::move(request);
  transfer->callback = std::move(callback);
  {
    std::lock_guard lock(mutex_);
    transfer->id = ++lastId_;
    if (!isStopping_) {
      const HttpRequestId id = transfer->id;
      incoming_.push_back(std::move(transfer));
      curl_multi_wakeup(multi_);
      return id;
    }
  }
  const HttpRequestId id = transfer->id;
  transfer->finishWithError(cancellation());
  return id;
}

// Only queues the id; the worker ends the transfer on its next round. An id that is unknown or
// already finished is ignored.
void HttpClient::cancel(HttpRequestId id) {
  std::lock_guard lock(mutex_);
  if (isStopping_) return;
  cancelled_.push_back(id);
  curl_multi_wakeup(multi_);
}

// Runs after the round's begin() calls, so a cancel queued together with its start still finds the
// transfer in active_.
void HttpClient::endCancelled(const std::vector<HttpRequestId>& ids) {
  for (const HttpRequestId id : ids) {
    auto it = std::ranges::find_if(active_, [&](const auto& t) { return t->id == id; });
    if (it == active_.end()) continue;
    std::unique_ptr<Transfer> transfer = std::move(*it);
    active_.erase(it);
    curl_multi_remove_handle(multi_, transfer->easy);
    transfer->finishWithError(requestCancelledError());
  }
}

// A second call only joins. The worker is not joined from its own thread, as when a callback calls
// shutdown(), since a thread cannot join itself.
void HttpClient::shutdown() {
  {
    std::lock_guard lock(mutex_);
    if (!isStopping_) {
      isStopping_ = true;
      curl_multi_wakeup(multi_);
    }
  }
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void HttpClient::begin(std::unique_ptr<Transfer> transfer) {
  if (auto prepared = transfer->prepare(); !prepared) {
    transfer->finishWithError(prepared.error());
    return;
  }
  // The stall clock starts now, so a server that never answers also stalls after stallTimeout.
  transfer->lastArrival = std::chrono::steady_clock::now();
  curl_multi_add_handle(multi_, transfer->easy);
  active_.push_back(std::move(transfer));
}

// Returns how long the worker may wait before a transfer could stall, at most kLongestPoll.
// Example: a stallTimeout of 300 ms and 120 ms of silence leave 180 ms.
std::chrono::milliseconds HttpClient::endStalled() {
  using std::chrono::milliseconds;
  const auto now = std::chrono::steady_clock::now();
  milliseconds untilNext = kLongestPoll;
  for (auto it = active_.begin(); it != active_.end();) {
    const std::optional<milliseconds> stall = (*it)->request.stallTimeout;
    const auto silent = std::chrono::duration_cast<milliseconds>(now - (*it)->lastArrival);
    if (!stall || silent < *stall) {
      if (stall) untilNext = std::min(untilNext, *stall - silent);
      ++it;
      continue;
    }
    std::unique_ptr<Transfer> transfer = std::move(*it);
    it = active_.erase(it);
    curl_multi_remove_handle(multi_, transfer->easy);
    transfer->finishWithError(platform::Error{"curl", CURLE_OPERATION_TIMEDOUT,
                                              "The answer stalled: nothing arrived for " +
                                                  std::to_string(stall->count()) +
                                                  " milliseconds."});
  }
  return untilNext;
}

// The handle is removed before the callback runs; a message for a handle no longer in active_ is
// skipped.
void HttpClient::finishCompleted() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    const CURLcode code = message->data.result;
    curl_multi_remove_handle(multi_, easy);
    auto it = std::ranges::find_if(active_, [&](const auto& t) { return t->easy == easy; });
    if (it == active_.end()) continue;
    std::unique_ptr<Transfer> transfer = std::move(*it);
    active_.erase(it);
    transfer->finish(transfer->replyFor(code));
  }
}

void HttpClient::work() {
  while (true) {
    // The queues are swapped out under the lock and worked on outside it, so callbacks, which may
    // call start() or cancel(), never run while mutex_ is held.
    std::vector<std::unique_ptr<Transfer>> incoming;
    std::vector<HttpRequestId> cancelled;
    {
      std::lock_guard lock(mutex_);
      if (isStopping_) break;
      incoming.swap(incoming_);
      cancelled.swap(cancelled_);
    }
    for (auto& transfer : incoming) begin(std::move(transfer));
    endCancelled(cancelled);
    int running = 0;
    curl_multi_perform(multi_, &running);
    finishCompleted();
    const auto untilStall = endStalled();
    // Wakes for socket activity, libcurl's own timers, a start()/shutdown() from elsewhere, or
    // the next transfer that may have stalled.
    curl_multi_poll(multi_, nullptr, 0, static_cast<int>(untilStall.count()), nullptr);
  }

  // Nothing enters incoming_ once isStopping_ is set, so this empties everything for good.
  std::vector<std::unique_ptr<Transfer>> leftovers;
  {
    std::lock_guard lock(mutex_);
    leftovers.swap(incoming_);
  }
  for (auto& transfer : active_) {
    curl_multi_remove_handle(multi_, transfer->easy);
    leftovers.push_back(std::move(transfer));
  }
  active_.clear();
  // Every transfer still queued or running is answered with the shutdown error, on the worker
  // thread.
  for (auto& transfer : leftovers) transfer->finishWithError(cancellation());
  // Later start(), cancel() and shutdown() calls see isStopping_ and no longer touch multi_, so it
  // can be freed here.
  curl_multi_cleanup(multi_);
  multi_ = nullptr;
}

}  // namespace lumeno::net
