/*
 * Serves an HTTP API shaped like the Read v3.2 service on top of an operation store. POST analyze
 * checks the key, probes the image header, submits the bytes to the store and answers 202 with an
 * Operation-Location, and GET analyzeResults renders the stored status and outcome. One worker
 * thread claims images from the store, reads them with the OCR engine or an injected reader, and
 * finishes each with a page or an error. HTTP handlers run on storeCalls' threads rather than on
 * the server's single I/O thread. isDraining, guarded by the mutex and signalled through the
 * condition variable, is the state the threads share: start loads the reader on the worker before
 * listening, drain stops new uploads and joins the worker, and stop then closes the server.
 */
#include "reader/ocr_read_service.h"

#include <condition_variable>
#include <ctime>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "net/client_address.h"
#include "net/http_server.h"
#include "platform/image.h"
#include "platform/random.h"
#include "reader/memory_operation_store.h"
#include "reader/ocr_engine.h"
#include "reader/ocr_image.h"
#include "reader/store_calls.h"

namespace lumeno::reader {
namespace {

constexpr const char* kAnalyzePath = "/vision/v3.2/read/analyze";
// Ends with a slash, so the id is appended directly, and the route adds "*" so that the id arrives
// as request.wildcard.
constexpr const char* kResultsPath = "/vision/v3.2/read/analyzeResults/";
constexpr const char* kKeyHeader = "Ocp-Apim-Subscription-Key";

using net::HttpResponder;
using net::HttpServerRequest;
using net::HttpServerResponse;

constexpr const char* kJsonType = "application/json; charset=utf-8";

HttpServerResponse errorResponse(int status, const std::string& code, const std::string& message) {
  // The message may quote the request (its path): invalid UTF-8 there must not throw.
  const nlohmann::json body = {{"error", {{"code", code}, {"message", message}}}};
  return HttpServerResponse::with(
      status, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), kJsonType);
}

// "2026-12-12T16:07:54Z"
std::string timestamp(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  // "%FT%TZ" gives "YYYY-MM-DDTHH:MM:SSZ", 20 characters plus the terminator, which fits the
  // 32-byte buffer.
  std::strftime(text, sizeof text, "%FT%TZ", &utc);
  return text;
}

// How long the worker waits for an image before it looks again whether it should stop, and how
// long it waits after the store failed before it tries again.
constexpr auto kClaimWait = std::chrono::milliseconds(250);
constexpr auto kStoreRetryDelay = std::chrono::seconds(1);

// The status and both times are always present; only a finished operation also gets its stored
// outcome, under "analyzeResult" when it succeeded and under "error" otherwise.
std::string document(const Operation& operation) {
  nlohmann::json body = {{"status", operationStatusName(operation.status)},
                         {"createdDateTime", timestamp(operation.created)},
                         {"lastUpdatedDateTime", timestamp(operation.lastUpdated)}};
  if (operation.isFinished()) {
    nlohmann::json outcome = nlohmann::json::parse(operation.outcome, nullptr, false);
    // An outcome that is not valid JSON is sent as an empty object, so a poll does not fail on a
    // bad stored value.
    if (outcome.is_discarded()) outcome = nlohmann::json::object();
    body[operation.status == OperationStatus::succeeded ? "analyzeResult" : "error"] = outcome;
  }
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The string stored with a finished operation, which document() parses back on every poll: the
// Read result body on success, or an InvalidImage error carrying the reader's description.
std::string outcomeOf(const platform::Result<OcrPage>& page) {
  const nlohmann::json outcome =
      page ? nlohmann::json{{"version", "3.2.0"},
                            {"modelVersion", "2022-04-30"},
                            {"readResults", {readResultJson(*page)}}}
           : nlohmann::json{{"code", "InvalidImage"}, {"message", page.error().description}};
  return outcome.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

HttpServerResponse storeErrorResponse(const platform::Error& error) {
  // A full queue is answered with 429 so the client retries; any other store failure is answered
  // with 503.
  if (error.code == kStoreQueueFull) {
    return errorResponse(429, "429", error.description + " Try again shortly.");
  }
  return errorResponse(503, "ServiceUnavailable",
                       "The operation store cannot be reached: " + error.description);
}

HttpServerResponse shuttingDownResponse() {
  return errorResponse(503, "ServiceUnavailable", "The service is shutting down.");
}

}  // namespace

struct OcrReadService::State {
  explicit State(OcrReadServiceOptions given) : options(std::move(given)) {
    // Without a store given, an in-memory one is used, so store() always has an object to
    // dereference.
    if (!options.store) {
      options.store = std::make_shared<MemoryOperationStore>(MemoryOperationStore::Options{});
    }
  }

  OcrReadServiceOptions options;
  std::unique_ptr<net::HttpServer> server;
  bool isServing = false;
  std::thread worker;
  // Two threads: a slow poll does not hold up an upload. The calls waiting keep their requests'
  // bodies, which the server's budget for bodies counts until they are answered.
  StoreCalls storeCalls{2, 256};

  std::mutex mutex;
  std::condition_variable changed;  // the worker finished an image or stopped; draining began
  bool isDraining = false;

  OperationStore& store() { return *options.store; }

  bool hasValidKey(const HttpServerRequest& request) const {
    return request.headers.value(kKeyHeader).value_or("") == options.subscriptionKey;
  }

  bool draining() {
    std::lock_guard lock(mutex);
    return isDraining;
  }

  // Runs on a thread of storeCalls: the store may be a round trip away.
  HttpServerResponse analyze(HttpServerRequest& request) {
    // The key is checked first, so a wrong key gets 401 even while the service drains.
    if (!hasValidKey(request)) return denyAccess();
    if (draining()) return shuttingDownResponse();
    const auto bytes =
        std::span(reinterpret_cast<const std::uint8_t*>(request.body.data()), request.body.size());
    // Only the header is read here, so an unreadable or oversized image is refused before it
    // reaches the store or the worker.
    if (const auto size = probeImage(bytes); !size) {
      const bool isTooLarge = size.error().code == platform::kImageTooLarge;
      return errorResponse(400, isTooLarge ? "InvalidImageSize" : "InvalidImageFormat",
                           isTooLarge ? "The image is larger than 100 megapixels."
                                      : "Input data is not a valid PNG or JPEG image.");
    }
    // One random id names the operation in the store, the result URL and the apim-request-id
    // header.
    std::string id = platform::randomUuid();
    const std::string client = net::clientAddress(request, options.trustedProxies);
    // The body is moved into the store; after this the request no longer holds the image.
    if (auto queued = store().submit(id, std::move(request.body), client); !queued)
      return storeErrorResponse(queued.error());
    HttpServerResponse response;
    response.status = 202;
    response.headers.add("Operation-Location", publicEndpoint() + kResultsPath + id);
    response.headers.add("apim-request-id", id);
    return response;
  }

  HttpServerResponse result(const HttpServerRequest& request) {
    if (!hasValidKey(request)) return denyAccess();
    auto operation = store().find(request.wildcard);
    // The outer result is the store call, which fails with 429 or 503; the inner empty value means
    // the id is unknown or expired and gives 404.
    if (!operation) return storeErrorResponse(operation.error());
    if (!*operation) {
      return errorResponse(404, "NotFound",
                           "There is no read operation with this id, or its result has expired.");
    }
    return HttpServerResponse::with(200, document(**operation), kJsonType);
  }

  HttpServerResponse ready() {
    // Unlike /healthz, readiness fails while draining and whenever the store's own check fails.
    if (draining()) return shuttingDownResponse();
    if (auto isReady = store().checkReady(); !isReady) return storeErrorResponse(isReady.error());
    return HttpServerResponse::with(200, "ready\n", "text/plain");
  }

  static HttpServerResponse denyAccess() {
    return errorResponse(401, "401",
                         "Access denied due to invalid subscription key or wrong API endpoint. "
                         "Make sure to provide a valid key for an active subscription and use a "
                         "correct regional API endpoint for your resource.");
  }

  // The answers that the server gives itself (too large a body, an unknown path, a wrong method)
  // in the same JSON error shape.
  static HttpServerResponse describeError(int status, const std::string& message) {
    // Keeps the server's message, for the analyze route the tooLargeMessage naming the limit in
    // MiB.
    if (status == 413) return errorResponse(413, "InvalidImageSize", message);
    if (status == 404) return errorResponse(404, "404", "Resource not found.");
    return errorResponse(status, std::to_string(status), message);
  }

  std::string baseUrl() const {
    // Uses the port the server reports rather than options.port.
    return "http://" + options.host + ":" + std::to_string(server->port());
  }
  std::string publicEndpoint() const {
    return options.publicEndpoint.empty() ? baseUrl() : options.publicEndpoint;
  }

  void makeServer() {
    net::HttpServerOptions serverOptions;
    serverOptions.address = options.host;
    serverOptions.port = options.port;
    serverOptions.publicHostNames = options.publicHostNames;
    // The store's round trips run on storeCalls' threads, so one I/O thread serves every client.
    serverOptions.threads = 1;
    // Two of the largest images at once: accepted ones wait in the store, which has its own cap.
    serverOptions.maxBodyBytesInFlight = 2 * options.maxBodyBytes;
    serverOptions.forbiddenMessage = "This service answers only requests addressed to it.";
    serverOptions.errorResponse = describeError;
    // Handed to a store thread with the request; answered from there.
    auto answer = [this](auto work) {
      return [this, work](HttpServerRequest& request, HttpResponder responder) {
        // The request is moved into a shared pointer so the copied task can own it on the store
        // thread until the answer is sent.
        auto handed = std::make_shared<HttpServerRequest>(std::move(request));
        const bool isPosted =
            storeCalls.post([work, handed, responder] { responder.send(work(*handed)); });
        // When storeCalls does not take the task, the client gets 503 at once from the I/O thread.
        if (!isPosted) {
          responder.send(
              errorResponse(503, "ServiceUnavailable", "The service is busy; try again shortly."));
        }
      };
    };
    server = std::make_unique<net::HttpServer>(
        std::move(serverOptions),
        std::vector<net::HttpRoute>{
            {.method = "POST",
             .path = kAnalyzePath,
             .handler = answer([this](HttpServerRequest& request) { return analyze(request); }),
             .maxBodyBytes = options.maxBodyBytes,
             .tooLargeMessage = "The request body is larger than " +
                                std::to_string(options.maxBodyBytes / (1024 * 1024)) + " MiB."},
            {.method = "GET",
             .path = std::string(kResultsPath) + "*",
             .handler = answer([this](HttpServerRequest& request) { return result(request); })},
            {.method = "GET",
             .path = "/healthz",
             .handler =
                 [](HttpServerRequest&, HttpResponder responder) {
                   // Answered on the I/O thread without the key or the store.
                   responder.send(HttpServerResponse::with(200, "ok\n", "text/plain"));
                 }},
            {.method = "GET", .path = "/readyz", .handler = answer([this](HttpServerRequest&) {
                                                   return ready();
                                                 })}});
  }

  platform::Result<ImageReader> makeReader() const {
    // An injected reader replaces the Tesseract engine entirely.
    if (options.makeReader) return options.makeReader();
    auto engine = OcrEngine::create(options.tessdataPath);
    if (!engine) return std::unexpected(engine.error());
    // The engine is held by a shared pointer so the capturing lambda can be copied.
    return [engine = std::shared_ptr<OcrEngine>(std::move(*engine))](auto image) {
      return engine->read(image);
    };
  }

  // Reads claimed images one at a time until draining begins; the image in hand is finished.
  void work(std::promise<platform::Result<void>> started) {
    // Built here because an engine belongs to the thread that creates and uses it, which is this
    // worker.
    auto reader = makeReader();
    if (!reader) {
      // start() waits on this value, so a model that fails to load is reported before the server
      // listens.
      started.set_value(std::unexpected(reader.error()));
      return;
    }
    started.set_value({});
    // Draining is checked only between images, and claim waits at most kClaimWait, so the worker
    // stops within about 250 ms plus the time of the image in hand.
    while (!draining()) {
      auto claimed = store().claim(kClaimWait);
      if (!claimed) {
        std::unique_lock lock(mutex);
        // After a store failure, waits kStoreRetryDelay before trying again, unless draining wakes
        // it sooner.
        changed.wait_for(lock, kStoreRetryDelay, [&] { return isDraining; });
        continue;
      }
      // An empty value means no image arrived within kClaimWait.
      if (*claimed) read(*reader, **claimed);
    }
  }

  void read(const ImageReader& reader, const ClaimedImage& claimed) {
    // deliveries counts the claims of this image; once it exceeds kMaxDeliveries the image is
    // failed without being read, so it cannot stop readers indefinitely.
    if (claimed.deliveries > kMaxDeliveries) {
      // Every reader that took this image before stopped without finishing it.
      const nlohmann::json error = {
          {"code", "InvalidImage"},
          {"message", "The image could not be read: " + std::to_string(kMaxDeliveries) +
                          " readers stopped while reading it."}};
      finish(claimed, OperationStatus::failed, error.dump());
      return;
    }
    auto page = reader(std::span(reinterpret_cast<const std::uint8_t*>(claimed.image.data()),
                                 claimed.image.size()));
    // A reader error becomes a failed operation with an InvalidImage outcome.
    finish(claimed, page ? OperationStatus::succeeded : OperationStatus::failed, outcomeOf(page));
  }

  // A result that cannot be stored leaves the image claimed; another reader takes it over after
  // the store's claim timeout.
  void finish(const ClaimedImage& claimed, OperationStatus status, std::string outcome) {
    (void)store().finish(claimed, status, std::move(outcome));
    // Wakes waitUntilIdle so it counts the unfinished images again.
    changed.notify_all();
  }
};

OcrReadService::OcrReadService(OcrReadServiceOptions options)
    : state_(std::make_unique<State>(std::move(options))) {
  // Built in the constructor, so port(), server() and endpoint() work before start().
  state_->makeServer();
}

OcrReadService::~OcrReadService() {
  stop();
}

platform::Result<void> OcrReadService::start() {
  State& s = *state_;
  // A second start on a running service does nothing.
  if (s.isServing) return {};
  // Draining never resets, so a drained or stopped service stays down.
  if (s.draining()) return platform::fail("OCR service", 2, "A stopped service cannot restart.");
  std::promise<platform::Result<void>> started;
  auto ready = started.get_future();
  s.worker =
      std::thread([&s, promise = std::move(started)]() mutable { s.work(std::move(promise)); });
  // Blocks until the worker has built its reader; on failure the worker has already returned, so
  // the join ends at once.
  if (auto loaded = ready.get(); !loaded) {
    s.worker.join();
    return loaded;
  }
  if (!s.server->start()) {
    // The worker is already running here, so stop() drains it before the error is returned.
    stop();
    return platform::fail(
        "OCR service", 1,
        "Cannot listen on " + s.options.host + ":" + std::to_string(s.options.port) + ".");
  }
  s.isServing = true;
  return {};
}

void OcrReadService::drain() {
  State& s = *state_;
  {
    std::lock_guard lock(s.mutex);
    // Set under the mutex, so the worker's wait predicate cannot miss the change between its check
    // and its wait.
    s.isDraining = true;
  }
  s.changed.notify_all();
  // A second drain, or one before start, finds no joinable thread and returns.
  if (s.worker.joinable()) s.worker.join();
}

void OcrReadService::stop() {
  drain();
  // The server is closed only after the worker has joined; during the drain, uploads get 503 while
  // results are still served.
  state_->server->stop();
}

int OcrReadService::port() const {
  return state_->server->port();
}

net::HttpServer& OcrReadService::server() {
  return *state_->server;
}

std::string OcrReadService::endpoint() const {
  return state_->baseUrl();
}

bool OcrReadService::waitUntilIdle(std::chrono::milliseconds timeout) {
  State& s = *state_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // A failed count counts as not idle, and the loop goes on until the deadline.
    if (const auto unfinished = s.store().unfinished(); unfinished && *unfinished == 0) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // Another instance may finish an image of a shared store, so the wait looks again now and then.
    std::unique_lock lock(s.mutex);
    // Wakes on a finished image or on draining, and otherwise after kClaimWait or at the deadline,
    // whichever comes first.
    s.changed.wait_until(lock, std::min(deadline, now + kClaimWait));
  }
}

}  // namespace lumeno::reader
