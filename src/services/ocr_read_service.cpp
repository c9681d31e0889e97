#include "services/ocr_read_service.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "platform/image.h"
#include "platform/random.h"
#include "services/ocr_engine.h"
#include "services/ocr_image.h"

namespace lumeno::services {
namespace {

constexpr const char* kAnalyzePath = "/vision/v3.2/read/analyze";
constexpr const char* kResultsPath = "/vision/v3.2/read/analyzeResults/";
constexpr const char* kKeyHeader = "Ocp-Apim-Subscription-Key";

std::string errorBody(const std::string& code, const std::string& message) {
  return nlohmann::json{{"error", {{"code", code}, {"message", message}}}}.dump();
}

void answerError(httplib::Response& response, int status, const std::string& code,
                 const std::string& message) {
  response.status = status;
  response.set_content(errorBody(code, message), "application/json; charset=utf-8");
}

// "2026-12-12T16:07:54Z"
std::string timestamp(std::chrono::system_clock::time_point time) {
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

  std::string document() const {
    nlohmann::json body = {{"status", statusName(status)},
                           {"createdDateTime", timestamp(created)},
                           {"lastUpdatedDateTime", timestamp(lastUpdated)}};
    if (status == JobStatus::succeeded) body["analyzeResult"] = outcome;
    if (status == JobStatus::failed) body["error"] = outcome;
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
};

}  // namespace

struct OcrReadService::State {
  explicit State(OcrReadServiceOptions given) : options(std::move(given)) {}

  OcrReadServiceOptions options;
  httplib::Server server;
  std::thread serverThread;
  std::atomic<bool> hasStoppedListening = false;
  std::thread worker;
  int port = 0;

  std::mutex mutex;
  std::condition_variable wake;  // the worker: a job was queued or the service is stopping
  std::condition_variable idle;  // waitUntilIdle: the queue drained
  std::map<std::string, Job> jobs;
  std::deque<std::string> queue;
  bool isReading = false;
  bool isStopping = false;

  bool hasValidKey(const httplib::Request& request) const {
    return request.get_header_value(kKeyHeader) == options.subscriptionKey;
  }

  // Under the lock.
  void dropExpired() {
    const auto now = options.clock();
    std::erase_if(jobs, [&](const auto& entry) {
      return entry.second.isFinished() && now - entry.second.finishedAt > options.resultLifetime;
    });
  }

  // Under the lock: makes room for one more job by forgetting the oldest finished one.
  bool makeRoom() {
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

  void analyze(const httplib::Request& request, httplib::Response& response) {
    if (!hasValidKey(request)) return denyAccess(response);
    const auto bytes =
        std::span(reinterpret_cast<const std::uint8_t*>(request.body.data()), request.body.size());
    if (const auto size = probeImage(bytes); !size) {
      const bool isTooLarge = size.error().code == platform::kImageTooLarge;
      return answerError(response, 400, isTooLarge ? "InvalidImageSize" : "InvalidImageFormat",
                         isTooLarge ? "The image is larger than 100 megapixels."
                                    : "Input data is not a valid PNG or JPEG image.");
    }
    std::string id = platform::randomUuid();
    {
      std::lock_guard lock(mutex);
      dropExpired();
      if (queue.size() >= options.maxQueuedJobs || !makeRoom()) {
        return answerError(response, 429, "429",
                           "Too many images are waiting to be read; try again shortly.");
      }
      Job& job = jobs[id];
      job.created = job.lastUpdated = std::chrono::system_clock::now();
      job.image = request.body;
      queue.push_back(id);
    }
    wake.notify_one();
    response.status = 202;
    response.set_header("Operation-Location", baseUrl() + kResultsPath + id);
    response.set_header("apim-request-id", id);
  }

  void result(const httplib::Request& request, httplib::Response& response) {
    if (!hasValidKey(request)) return denyAccess(response);
    std::string document;
    {
      std::lock_guard lock(mutex);
      dropExpired();
      const auto it = jobs.find(request.matches[1].str());
      if (it == jobs.end()) {
        return answerError(response, 404, "NotFound",
                           "There is no read operation with this id, or its result has expired.");
      }
      document = it->second.document();
    }
    response.set_content(document, "application/json; charset=utf-8");
  }

  static void denyAccess(httplib::Response& response) {
    answerError(response, 401, "401",
                "Access denied due to invalid subscription key or wrong API endpoint. Make sure "
                "to provide a valid key for an active subscription and use a correct regional API "
                "endpoint for your resource.");
  }

  // Status codes that the handlers do not answer themselves (too large a body, an unknown path)
  // get the same JSON error shape.
  static void describeError(httplib::Response& response) {
    if (!response.body.empty()) return;
    switch (response.status) {
      case 413:
        return answerError(response, 413, "InvalidImageSize",
                           "The request body is larger than 20 MiB.");
      case 404:
        return answerError(response, 404, "404", "Resource not found.");
      default:
        return answerError(response, response.status, std::to_string(response.status),
                           "The request could not be served.");
    }
  }

  std::string baseUrl() const { return "http://" + options.host + ":" + std::to_string(port); }

  void work(std::promise<platform::Result<void>> started) {
    auto engine = OcrEngine::create(options.tessdataPath);
    if (!engine) {
      started.set_value(std::unexpected(engine.error()));
      return;
    }
    started.set_value({});
    std::unique_lock lock(mutex);
    while (true) {
      wake.wait(lock, [&] { return isStopping || !queue.empty(); });
      if (isStopping) return;
      const std::string id = queue.front();
      queue.pop_front();
      Job& job = jobs.at(id);  // queued jobs are never evicted
      job.status = JobStatus::running;
      job.lastUpdated = std::chrono::system_clock::now();
      const std::string image = std::move(job.image);
      job.image.clear();
      isReading = true;
      lock.unlock();

      auto page = (*engine)->read(
          std::span(reinterpret_cast<const std::uint8_t*>(image.data()), image.size()));

      lock.lock();
      isReading = false;
      Job& finished = jobs.at(id);
      finished.lastUpdated = std::chrono::system_clock::now();
      finished.finishedAt = options.clock();
      if (page) {
        finished.status = JobStatus::succeeded;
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

OcrReadService::OcrReadService(OcrReadServiceOptions options)
    : state_(std::make_unique<State>(std::move(options))) {}

OcrReadService::~OcrReadService() {
  stop();
}

platform::Result<void> OcrReadService::start() {
  State& s = *state_;
  if (s.serverThread.joinable()) return {};
  if (s.isStopping) return platform::fail("OCR service", 2, "A stopped service cannot restart.");
  std::promise<platform::Result<void>> started;
  auto ready = started.get_future();
  s.worker =
      std::thread([&s, promise = std::move(started)]() mutable { s.work(std::move(promise)); });
  if (auto loaded = ready.get(); !loaded) {
    s.worker.join();
    return loaded;
  }

  s.server.set_payload_max_length(s.options.maxBodyBytes);
  // SO_REUSEADDR only: with the library's default SO_REUSEPORT a second service on a busy port
  // would silently share it instead of failing.
  s.server.set_socket_options([](int socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // One request per connection: polls come 1.5 s apart, and an idle kept-alive connection would
  // hold stop() up for the whole keep-alive timeout.
  s.server.set_keep_alive_max_count(1);
  s.server.Post(kAnalyzePath, [&s](const httplib::Request& request, httplib::Response& response) {
    s.analyze(request, response);
  });
  s.server.Get(std::string(kResultsPath) + "([0-9a-fA-F-]+)",
               [&s](const httplib::Request& request, httplib::Response& response) {
                 s.result(request, response);
               });
  s.server.set_error_handler(
      [](const httplib::Request&, httplib::Response& response) { State::describeError(response); });

  s.port = s.options.port == 0
               ? s.server.bind_to_any_port(s.options.host)
               : (s.server.bind_to_port(s.options.host, s.options.port) ? s.options.port : -1);
  if (s.port <= 0) {
    stop();
    return platform::fail(
        "OCR service", 1,
        "Cannot listen on " + s.options.host + ":" + std::to_string(s.options.port) + ".");
  }
  s.serverThread = std::thread([&s] {
    s.server.listen_after_bind();
    s.hasStoppedListening = true;
  });
  // The server ignores stop() until it runs, so it must be running before anyone can stop it.
  while (!s.server.is_running() && !s.hasStoppedListening) std::this_thread::yield();
  return {};
}

void OcrReadService::stop() {
  State& s = *state_;
  if (s.serverThread.joinable()) {
    s.server.stop();
    s.serverThread.join();
  }
  {
    std::lock_guard lock(s.mutex);
    s.isStopping = true;
  }
  s.wake.notify_all();
  if (s.worker.joinable()) s.worker.join();
}

int OcrReadService::port() const {
  return state_->port;
}

std::string OcrReadService::endpoint() const {
  return state_->baseUrl();
}

bool OcrReadService::waitUntilIdle(std::chrono::milliseconds timeout) {
  State& s = *state_;
  std::unique_lock lock(s.mutex);
  return s.idle.wait_for(lock, timeout, [&] { return s.queue.empty() && !s.isReading; });
}

}  // namespace lumeno::services
