/*
 * Runs an asynchronous OCR read service over HTTP. A POST stores the image as a queued job and
 * answers 202 with a polling URL, and a GET on that URL reports the job's status and result. One
 * worker thread builds the image reader, then takes queued job ids in order, reads each image
 * outside the lock and writes the outcome back into the job. The job map, the queue and the
 * reading and stopping flags are shared by the HTTP handlers, the worker and waitUntilIdle, all
 * under one mutex with two condition variables. start() waits for the reader to be built before
 * the server listens, and stop() ends the server before the worker.
 */
#include "services/ocr_read_service.h"

#include <condition_variable>
#include <ctime>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "platform/http_server.h"
#include "platform/image.h"
#include "platform/random.h"
#include "services/ocr_engine.h"
#include "services/ocr_image.h"

namespace lumeno::services {
namespace {

constexpr const char* kAnalyzePath = "/vision/v3.2/read/analyze";
constexpr const char* kResultsPath = "/vision/v3.2/read/analyzeResults/";
constexpr const char* kKeyHeader = "Ocp-Apim-Subscription-Key";

using platform::HttpResponder;
using platform::HttpServerRequest;
using platform::HttpServerResponse;

constexpr const char* kJsonType = "application/json; charset=utf-8";

// Every error answer has the body {"error": {"code", "message"}} with a JSON content type, whether
// it comes from a handler or from the server itself through describeError.
HttpServerResponse errorResponse(int status, const std::string& code, const std::string& message) {
  return HttpServerResponse::with(
      status, nlohmann::json{{"error", {{"code", code}, {"message", message}}}}.dump(), kJsonType);
}

// "2026-12-12T16:07:54Z"
std::string timestamp(std::chrono::system_clock::time_point time) {
  // Formats in UTC via gmtime_r. "%FT%TZ" yields 20 characters, so the 32-byte buffer always holds
  // it.
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%FT%TZ", &utc);
  return text;
}

enum class JobStatus { notStarted, running, succeeded, failed };

const char* statusName(JobStatus status) {
  switch (status) {
    case JobStatus::notStarted:
      return "notStarted";
    case JobStatus::running:
      return "running";
    case JobStatus::succeeded:
      return "succeeded";
    case JobStatus::failed:
      return "failed";
  }
  // Reached only for a value outside the four enumerators; such a job reads as failed.
  return "failed";
}

struct Job {
  JobStatus status = JobStatus::notStarted;
  std::chrono::system_clock::time_point created;
  std::chrono::system_clock::time_point lastUpdated;
  std::chrono::steady_clock::time_point finishedAt;  // on the service's clock, for expiry
  std::string image;                                 // held only until it is read
  nlohmann::json outcome;                            // "analyzeResult" or "error"

  bool isFinished() const { return status == JobStatus::succeeded || status == JobStatus::failed; }

  // Builds the polling answer: status and both times always, plus "analyzeResult" on success or
  // "error" on failure. A queued or running job has neither.
  std::string document() const {
    nlohmann::json body = {{"status", statusName(status)},
                           {"createdDateTime", timestamp(created)},
                           {"lastUpdatedDateTime", timestamp(lastUpdated)}};
    if (status == JobStatus::succeeded) body["analyzeResult"] = outcome;
    if (status == JobStatus::failed) body["error"] = outcome;
    // Invalid UTF-8 in the outcome, such as text from the reader or its error description, is
    // replaced rather than making dump throw.
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
};

}  // namespace

// The routes capture this object's address. The address stays fixed because the service holds the
// State through a unique_ptr.
struct OcrReadService::State {
  explicit State(OcrReadServiceOptions given) : options(std::move(given)) {}

  OcrReadServiceOptions options;
  std::unique_ptr<platform::HttpServer> server;
  bool isServing = false;
  std::thread worker;

  std::mutex mutex;
  std::condition_variable wake;  // the worker: a job was queued or the service is stopping
  std::condition_variable idle;  // waitUntilIdle: the queue drained
  std::map<std::string, Job> jobs;
  std::deque<std::string> queue;
  // True from the moment the worker takes a job until its outcome is stored. This keeps
  // waitUntilIdle from treating an empty queue as idle while an image is still being read.
  bool isReading = false;
  bool isStopping = false;

  // A request without the header is compared as an empty string.
  bool hasValidKey(const HttpServerRequest& request) const {
    return request.headers.value(kKeyHeader).value_or("") == options.subscriptionKey;
  }

  // Under the lock.
  void dropExpired() {
    // Only finished jobs expire, measured on the injectable steady clock. Queued and running jobs
    // stay however old they are.
    const auto now = options.clock();
    std::erase_if(jobs, [&](const auto& entry) {
      return entry.second.isFinished() && now - entry.second.finishedAt > options.resultLifetime;
    });
  }

  // Under the lock: makes room for one more job by forgetting the oldest finished one.
  bool makeRoom() {
    // Below the limit nothing is erased. Example: with maxStoredResults 64 and 64 jobs, three of
    // them finished, the finished one with the earliest finishedAt is erased. With none finished,
    // the caller answers 429.
    if (jobs.size() < options.maxStoredResults) return true;
    auto oldest = jobs.end();
    for (auto it = jobs.begin(); it != jobs.end(); ++it) {
      if (it->second.isFinished() &&
          (oldest == jobs.end() || it->second.finishedAt < oldest->second.finishedAt))
        oldest = it;
    }
    if (oldest == jobs.end()) return false;
    jobs.erase(oldest);
    return true;
  }

  // The image is checked before the lock is taken, so a bad body never holds up the worker or
  // other requests; only a checked body becomes a job.
  HttpServerResponse analyze(HttpServerRequest& request) {
    if (!hasValidKey(request)) return denyAccess();
    const auto bytes =
        std::span(reinterpret_cast<const std::uint8_t*>(request.body.data()), request.body.size());
    if (const auto size = probeImage(bytes); !size) {
      const bool isTooLarge = size.error().code == platform::kImageTooLarge;
      return errorResponse(400, isTooLarge ? "InvalidImageSize" : "InvalidImageFormat",
                           isTooLarge ? "The image is larger than 100 megapixels."
                                      : "Input data is not a valid PNG or JPEG image.");
    }
    std::string id = platform::randomUuid();
    {
      std::lock_guard lock(mutex);
      // Expired results are dropped before the limits are checked, so they free room for this job
      // first.
      dropExpired();
      if (queue.size() >= options.maxQueuedJobs || !makeRoom()) {
        return errorResponse(429, "429",
                             "Too many images are waiting to be read; try again shortly.");
      }
      Job& job = jobs[id];
      job.created = job.lastUpdated = std::chrono::system_clock::now();
      // The body is moved, not copied, so an image of up to maxBodyBytes is held only once until
      // the worker takes it.
      job.image = std::move(request.body);
      queue.push_back(id);
    }
    // Notified after the lock is released, so the woken worker can take the mutex at once.
    wake.notify_one();
    HttpServerResponse response;
    response.status = 202;
    // The polling URL is built from the configured host and the server's port, not from the
    // request's Host header.
    response.headers.add("Operation-Location", baseUrl() + kResultsPath + id);
    response.headers.add("apim-request-id", id);
    return response;
  }

  HttpServerResponse result(const HttpServerRequest& request) {
    if (!hasValidKey(request)) return denyAccess();
    std::lock_guard lock(mutex);
    dropExpired();
    // request.wildcard is the text after kResultsPath, matched by the route's trailing "*". An
    // expired id gets the same 404 as an unknown one.
    const auto it = jobs.find(request.wildcard);
    if (it == jobs.end()) {
      return errorResponse(404, "NotFound",
                           "There is no read operation with this id, or its result has expired.");
    }
    return HttpServerResponse::with(200, it->second.document(), kJsonType);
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
    if (status == 413) return errorResponse(413, "InvalidImageSize", message);
    if (status == 404) return errorResponse(404, "404", "Resource not found.");
    return errorResponse(status, std::to_string(status), message);
  }

  std::string baseUrl() const {
    // Uses the server's own port rather than options.port, which may be 0.
    return "http://" + options.host + ":" + std::to_string(server->port());
  }

  void makeServer() {
    platform::HttpServerOptions serverOptions;
    serverOptions.address = options.host;
    serverOptions.port = options.port;
    serverOptions.publicHostNames = options.publicHostNames;
    serverOptions.forbiddenMessage = "This service answers only requests addressed to it.";
    serverOptions.errorResponse = describeError;
    // Adapts a synchronous handler (request in, response out) to the server's responder form by
    // sending its result at once.
    auto answer = [](auto work) {
      return [work](HttpServerRequest& request, HttpResponder responder) {
        responder.send(work(request));
      };
    };
    // Only the analyze route carries a body limit. Its message states the limit in whole MiB, so
    // the default 20 * 1024 * 1024 bytes reads "20 MiB".
    server = std::make_unique<platform::HttpServer>(
        std::move(serverOptions),
        std::vector<platform::HttpRoute>{
            {.method = "POST",
             .path = kAnalyzePath,
             .handler = answer([this](HttpServerRequest& request) { return analyze(request); }),
             .maxBodyBytes = options.maxBodyBytes,
             .tooLargeMessage = "The request body is larger than " +
                                std::to_string(options.maxBodyBytes / (1024 * 1024)) + " MiB."},
            {.method = "GET",
             .path = std::string(kResultsPath) + "*",
             .handler = answer([this](HttpServerRequest& request) { return result(request); })}});
  }

  platform::Result<ImageReader> makeReader() const {
    // An injected factory replaces the OCR engine. The worker calls this, so the reader is built
    // on the worker thread.
    if (options.makeReader) return options.makeReader();
    auto engine = OcrEngine::create(options.tessdataPath);
    if (!engine) return std::unexpected(engine.error());
    // The engine is held by shared_ptr so the capturing lambda is copyable, as std::function
    // requires.
    return [engine = std::shared_ptr<OcrEngine>(std::move(*engine))](auto image) {
      return engine->read(image);
    };
  }

  // The promise tells start() whether the reader could be built; start() lets the server listen
  // only after the promise is set.
  void work(std::promise<platform::Result<void>> started) {
    auto reader = makeReader();
    if (!reader) {
      started.set_value(std::unexpected(reader.error()));
      return;
    }
    started.set_value({});
    std::unique_lock lock(mutex);
    while (true) {
      // Stopping wins over queued work: once isStopping is set, the loop returns without reading
      // the images still queued.
      wake.wait(lock, [&] { return isStopping || !queue.empty(); });
      if (isStopping) return;
      const std::string id = queue.front();
      queue.pop_front();
      // Only finished jobs make room, but a vanished one must not take the worker down.
      const auto queued = jobs.find(id);
      if (queued == jobs.end()) continue;
      Job& job = queued->second;
      job.status = JobStatus::running;
      job.lastUpdated = std::chrono::system_clock::now();
      // Moving the image into a local and clearing the moved-from string leaves the stored job
      // without image data while its result waits to be polled.
      const std::string image = std::move(job.image);
      job.image.clear();
      isReading = true;
      // The lock is released for the read itself, so handlers can queue and poll while an image is
      // read. Afterwards the job is looked up again rather than kept by reference.
      lock.unlock();

      auto page =
          (*reader)(std::span(reinterpret_cast<const std::uint8_t*>(image.data()), image.size()));

      lock.lock();
      isReading = false;
      const auto read = jobs.find(id);
      if (read == jobs.end()) {
        // The queue may have drained while this image was read, so waiters are woken on this path
        // too.
        if (queue.empty()) idle.notify_all();
        continue;
      }
      Job& finished = read->second;
      finished.lastUpdated = std::chrono::system_clock::now();
      // finishedAt uses the injectable clock that dropExpired and makeRoom compare against.
      // lastUpdated is wall time for the document.
      finished.finishedAt = options.clock();
      if (page) {
        finished.status = JobStatus::succeeded;
        // A succeeded result holds exactly one page in "readResults".
        finished.outcome = {{"version", "3.2.0"},
                            {"modelVersion", "2022-04-30"},
                            {"readResults", {readResultJson(*page)}}};
      } else {
        finished.status = JobStatus::failed;
        finished.outcome = {{"code", "InvalidImage"}, {"message", page.error().description}};
      }
      if (queue.empty()) idle.notify_all();
    }
  }
};

// The server object exists from construction, so server() has an object to return before start()
// is called.
OcrReadService::OcrReadService(OcrReadServiceOptions options)
    : state_(std::make_unique<State>(std::move(options))) {
  state_->makeServer();
}

// Stopping in the destructor joins the worker before the State it uses is destroyed.
OcrReadService::~OcrReadService() {
  stop();
}

platform::Result<void> OcrReadService::start() {
  State& s = *state_;
  // A second start() on a running service does nothing. Once stop() has run, isStopping stays set
  // and start() refuses.
  if (s.isServing) return {};
  if (s.isStopping) return platform::fail("OCR service", 2, "A stopped service cannot restart.");
  std::promise<platform::Result<void>> started;
  auto ready = started.get_future();
  // The worker captures State by reference. ready.get() blocks until the worker reports whether
  // the reader was built.
  s.worker =
      std::thread([&s, promise = std::move(started)]() mutable { s.work(std::move(promise)); });
  if (auto loaded = ready.get(); !loaded) {
    // On a failed load the worker has already returned, so joining it never waits on the queue.
    s.worker.join();
    return loaded;
  }
  if (!s.server->start()) {
    // stop() here joins the worker and sets isStopping, so a service whose address could not be
    // bound cannot be started again.
    stop();
    return platform::fail(
        "OCR service", 1,
        "Cannot listen on " + s.options.host + ":" + std::to_string(s.options.port) + ".");
  }
  s.isServing = true;
  return {};
}

void OcrReadService::stop() {
  State& s = *state_;
  // The server stops first so no new job arrives. The flag is then set under the mutex so the
  // worker's wait predicate sees it, and an image being read is finished before the join returns.
  s.server->stop();
  {
    std::lock_guard lock(s.mutex);
    s.isStopping = true;
  }
  s.wake.notify_all();
  if (s.worker.joinable()) s.worker.join();
}

int OcrReadService::port() const {
  return state_->server->port();
}

platform::HttpServer& OcrReadService::server() {
  return *state_->server;
}

std::string OcrReadService::endpoint() const {
  return state_->baseUrl();
}

bool OcrReadService::waitUntilIdle(std::chrono::milliseconds timeout) {
  State& s = *state_;
  std::unique_lock lock(s.mutex);
  // wait_for with a predicate returns the predicate's value: a timeout with work left gives false,
  // and an already idle service gives true at once.
  return s.idle.wait_for(lock, timeout, [&] { return s.queue.empty() && !s.isReading; });
}

}  // namespace lumeno::services
