// A bounded load through a load balancer in front of `lumeno services` replicas: screenshots
// (uploaded as the keyboard uploads them, then polled to the end) and completions, at a fixed
// concurrency. Prints what became of every request and the latencies; asserts nothing.
//
//   cluster_load --base http://127.0.0.1:PORT --public-url http://lumeno.test:PORT
//                --screenshots 300 --completions 2000 --concurrency 16 [--progress FILE]
//                [--label TEXT] [--sources N] [--deadline S]
//
// Requests go to --base, addressed (Host) to --public-url's host, as a client that knows the
// service by its public name; uploads must name polls under --public-url. With --sources N the
// requests come from N keyboards, each on a loopback address of its own (127.1.0.1 on), one
// connection per screenshot or completion; without, from 127.0.0.1, as one client behind a NAT.
// An accepted screenshot that has not finished --deadline seconds (180) after its upload began
// is lost.
//
// Every accepted upload (202) is followed until its operation finishes. An operation that the
// service reports as failed, and a request refused after its retries, are failures the client
// sees; an accepted operation that is unknown when polled (404) or never finishes is lost.
// Uploads refused before they were accepted (429, 502, 503, no connection) are retried, as are
// polls and completions that got no answer, like the keyboard's client retries.

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/conversation_opener_type.h"
#include "completion/completion_request.h"
#include "completion/network_manager.h"
#include "ocr/image_recognition.h"
#include "ocr/read_service_configuration.h"
#include "platform/image_decoder.h"
#include "platform/image_encoder.h"

namespace {

using namespace lumeno;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kPollInterval = 200ms;  // finer than the keyboard's 1.5 s, to measure latency
constexpr int kUploadAttempts = 40;
constexpr int kCompletionAttempts = 4;  // the first try and three retries

struct Settings {
  std::string base;
  std::string publicUrl;
  int screenshots = 300;
  int completions = 2000;
  int concurrency = 16;
  std::string progressFile;
  std::string label;
  int sources = 0;  // 0: every request from 127.0.0.1
  std::chrono::seconds deadline{180};
};

// The loopback address of keyboard `index` (0, 1, ...): 127.1.0.1, 127.1.0.2, ...
std::string sourceAddress(int index) {
  return "127.1." + std::to_string(index / 250) + "." + std::to_string(1 + index % 250);
}

struct Outcome {
  enum Kind { finished, failedVisibly, lost } kind;
  double seconds;
  bool isUnknown = false;  // lost: polled 404, rather than not finished before the deadline
};

struct Tally {
  std::mutex mutex;
  int submitted = 0;
  std::vector<Outcome> screenshots;
  std::vector<Outcome> completions;
  int retries = 0;
  std::map<int, int> retriedStatuses;  // what the retried requests were answered: 0 no answer
};

// Uploads as the keyboard does: at most 1200 points on the longer side, JPEG at quality 0.8.
std::vector<std::string> preparedUploads() {
  std::vector<std::string> uploads;
  const auto folder = std::filesystem::path(LUMENO_SOURCE_DIR) / "tests/fixtures/screenshots";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".png") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    auto image = platform::decodeImage(bytes);
    if (!image) continue;
    auto shrunk = ocr::ImageRecognition::resizeImage(std::move(*image), ocr::kLargestImageSide);
    if (!shrunk) continue;
    if (auto jpeg = platform::encodeJpeg(*shrunk, ocr::kUploadJpegQuality))
      uploads.push_back(*jpeg);
  }
  return uploads;
}

double seconds(Clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

bool isRetryable(const httplib::Result& result) {
  return !result || result->status == 429 || result->status == 502 || result->status == 503 ||
         result->status == 504;
}

class Runner {
 public:
  Runner(Settings settings, std::vector<std::string> uploads)
      : settings_(std::move(settings)), uploads_(std::move(uploads)) {
    url_ = settings_.publicUrl.empty() ? settings_.base : settings_.publicUrl;
    const auto hostStart = url_.find("://");
    host_ = hostStart == std::string::npos ? url_ : url_.substr(hostStart + 3);
  }

  Outcome screenshot(httplib::Client& http, int index) {
    const auto start = Clock::now();
    const httplib::Headers key = {{"Ocp-Apim-Subscription-Key", subscriptionKey_}, {"Host", host_}};
    const std::string& body = uploads_[index % uploads_.size()];
    std::string path;
    for (int attempt = 1; path.empty(); ++attempt) {
      auto accepted = http.Post("/vision/v3.2/read/analyze", key, body, "application/octet-stream");
      if (accepted && accepted->status == 202) {
        const std::string location = accepted->get_header_value("Operation-Location");
        if (!location.starts_with(url_)) {
          std::cerr << "an upload was answered with a poll address off the balancer: " << location
                    << "\n";
          return {Outcome::failedVisibly, seconds(Clock::now() - start)};
        }
        path = location.substr(url_.size());
        break;
      }
      if (!isRetryable(accepted) || attempt == kUploadAttempts)
        return {Outcome::failedVisibly, seconds(Clock::now() - start)};
      retried(accepted);
      std::this_thread::sleep_for(std::min(2000ms, 100ms * attempt));
    }
    {
      std::lock_guard lock(tally_.mutex);
      ++tally_.submitted;
    }
    while (Clock::now() - start < settings_.deadline) {
      auto answer = http.Get(path, key);
      if (answer && answer->status == 404)
        return {Outcome::lost, seconds(Clock::now() - start), true};
      if (answer && answer->status == 200) {
        const auto document = nlohmann::json::parse(answer->body, nullptr, false);
        const std::string status = document.value("status", "");
        if (status == "succeeded") return {Outcome::finished, seconds(Clock::now() - start)};
        if (status == "failed") return {Outcome::failedVisibly, seconds(Clock::now() - start)};
      } else if (!isRetryable(answer)) {
        return {Outcome::failedVisibly, seconds(Clock::now() - start)};
      } else {
        retried(answer);
      }
      std::this_thread::sleep_for(kPollInterval);
    }
    return {Outcome::lost, seconds(Clock::now() - start)};
  }

  Outcome completion(httplib::Client& http, int index) {
    const auto start = Clock::now();
    const std::string body = completion::completionRequestBody(
                                 "Check grammar: i has a dog number " + std::to_string(index),
                                 catalogue::ConversationOpenerType::improve)
                                 .dump();
    for (int attempt = 1; attempt <= kCompletionAttempts; ++attempt) {
      auto answer = http.Post(std::string(completion::kProxyPath), {{"Host", host_}}, body,
                              "application/json");
      if (answer && answer->status == 200) {
        const auto document = nlohmann::json::parse(answer->body, nullptr, false);
        const bool hasText = document.contains("choices") && !document["choices"].empty();
        return {hasText ? Outcome::finished : Outcome::failedVisibly,
                seconds(Clock::now() - start)};
      }
      if (!isRetryable(answer)) break;
      retried(answer);
      std::this_thread::sleep_for(300ms);
    }
    return {Outcome::failedVisibly, seconds(Clock::now() - start)};
  }

  // Runs every task on `concurrency` threads, screenshots and completions interleaved.
  void run() {
    std::vector<int> tasks;  // >= 0: a screenshot, < 0: a completion
    for (int i = 0; i < settings_.screenshots; ++i) tasks.push_back(i);
    for (int i = 0; i < settings_.completions; ++i) tasks.push_back(-1 - i);
    // A fixed interleaving: the screenshots spread evenly through the completions.
    std::stable_sort(tasks.begin(), tasks.end(), [&](int a, int b) {
      auto position = [&](int task) {
        return task >= 0 ? double(task) / std::max(1, settings_.screenshots)
                         : double(-1 - task) / std::max(1, settings_.completions);
      };
      return position(a) < position(b);
    });
    std::atomic<std::size_t> next = 0;
    const auto connect = [&](httplib::Client& http, std::size_t task) {
      http.set_connection_timeout(5s);
      http.set_read_timeout(70s);
      if (settings_.sources > 0) http.set_interface(sourceAddress(int(task % settings_.sources)));
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < settings_.concurrency; ++t) {
      threads.emplace_back([&] {
        httplib::Client shared(settings_.base);
        connect(shared, 0);
        for (std::size_t i; (i = next++) < tasks.size();) {
          const int task = tasks[i];
          // Each keyboard on a connection of its own; one client keeps its connection.
          std::optional<httplib::Client> own;
          if (settings_.sources > 0) connect(own.emplace(settings_.base), i);
          httplib::Client& http = own ? *own : shared;
          if (task >= 0) {
            const Outcome outcome = screenshot(http, task);
            std::lock_guard lock(tally_.mutex);
            tally_.screenshots.push_back(outcome);
            writeProgress();
          } else {
            const Outcome outcome = completion(http, -1 - task);
            std::lock_guard lock(tally_.mutex);
            tally_.completions.push_back(outcome);
          }
        }
      });
    }
    for (auto& thread : threads) thread.join();
  }

  Tally& tally() { return tally_; }

 private:
  void retried(const httplib::Result& answer) {
    std::lock_guard lock(tally_.mutex);
    ++tally_.retries;
    ++tally_.retriedStatuses[answer ? answer->status : 0];
  }

  // Under the tally's lock: how many screenshots have ended, for the script to act mid-run.
  void writeProgress() {
    if (settings_.progressFile.empty()) return;
    std::ofstream(settings_.progressFile + ".new") << tally_.screenshots.size() << "\n";
    std::filesystem::rename(settings_.progressFile + ".new", settings_.progressFile);
  }

  Settings settings_;
  std::vector<std::string> uploads_;
  std::string url_;   // the public base
  std::string host_;  // its host and port, for the Host header
  std::string subscriptionKey_ = ocr::readServiceConfiguration("").subscriptionKey;
  Tally tally_;
};

std::string percentiles(std::vector<Outcome> outcomes, double scale, const char* unit) {
  std::vector<double> values;
  for (const auto& outcome : outcomes)
    if (outcome.kind == Outcome::finished) values.push_back(outcome.seconds * scale);
  if (values.empty()) return "no finished requests";
  std::sort(values.begin(), values.end());
  auto at = [&](double q) {
    return values[std::min(values.size() - 1, std::size_t(q * double(values.size())))];
  };
  char text[160];
  std::snprintf(text, sizeof text, "p50 %.1f %s, p95 %.1f %s, p99 %.1f %s", at(0.50), unit,
                at(0.95), unit, at(0.99), unit);
  return text;
}

int count(const std::vector<Outcome>& outcomes, Outcome::Kind kind) {
  return int(std::count_if(outcomes.begin(), outcomes.end(),
                           [&](const Outcome& o) { return o.kind == kind; }));
}

std::optional<Settings> parse(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--base")
      settings.base = value;
    else if (name == "--public-url")
      settings.publicUrl = value;
    else if (name == "--screenshots")
      settings.screenshots = std::stoi(value);
    else if (name == "--completions")
      settings.completions = std::stoi(value);
    else if (name == "--concurrency")
      settings.concurrency = std::stoi(value);
    else if (name == "--progress")
      settings.progressFile = value;
    else if (name == "--label")
      settings.label = value;
    else if (name == "--sources")
      settings.sources = std::stoi(value);
    else if (name == "--deadline")
      settings.deadline = std::chrono::seconds(std::stoi(value));
    else
      return std::nullopt;
  }
  if (settings.base.empty() || argc % 2 == 0 || settings.concurrency < 1 || settings.sources < 0 ||
      settings.sources > 250 * 250 || settings.deadline.count() < 1)
    return std::nullopt;
  return settings;
}

}  // namespace

int main(int argc, char** argv) {
  const auto settings = parse(argc, argv);
  if (!settings) {
    std::cerr << "usage: cluster_load --base URL [--public-url URL] [--screenshots N] "
                 "[--completions N] "
                 "[--concurrency N] [--progress FILE] [--label TEXT] [--sources N] "
                 "[--deadline S]\n";
    return 2;
  }
  auto uploads = preparedUploads();
  if (uploads.empty()) {
    std::cerr << "cluster_load: no screenshots to upload\n";
    return 1;
  }
  Runner runner(*settings, std::move(uploads));
  const auto start = Clock::now();
  runner.run();
  const double elapsed = seconds(Clock::now() - start);

  Tally& tally = runner.tally();
  const auto& shots = tally.screenshots;
  const auto& completions = tally.completions;
  const int unknown = int(std::count_if(shots.begin(), shots.end(), [](const Outcome& o) {
    return o.kind == Outcome::lost && o.isUnknown;
  }));
  std::string retriedAnswers;
  for (const auto& [status, times] : tally.retriedStatuses) {
    retriedAnswers += (retriedAnswers.empty() ? "" : ", ") + std::to_string(times) + " " +
                      (status == 0 ? std::string("no answer") : std::to_string(status));
  }
  std::printf("%s\n", settings->label.c_str());
  std::printf(
      "  screenshots: submitted %d, finished %d, failed visibly %d, lost %d (%d unknown when "
      "polled, %d unfinished after %d s; %d refused before acceptance)\n",
      tally.submitted, count(shots, Outcome::finished), count(shots, Outcome::failedVisibly),
      count(shots, Outcome::lost), unknown, count(shots, Outcome::lost) - unknown,
      int(settings->deadline.count()), int(shots.size()) - tally.submitted);
  std::printf("  completions: sent %d, answered %d, failed visibly %d, lost %d\n",
              int(completions.size()), count(completions, Outcome::finished),
              count(completions, Outcome::failedVisibly), count(completions, Outcome::lost));
  std::printf("  screenshot latency (upload to result): %s\n", percentiles(shots, 1, "s").c_str());
  std::printf("  completion latency: %s\n", percentiles(completions, 1000, "ms").c_str());
  std::printf("  throughput: %.2f screenshots/s, %.0f completions/s over %.1f s (%d retries)\n",
              count(shots, Outcome::finished) / elapsed,
              count(completions, Outcome::finished) / elapsed, elapsed, tally.retries);
  if (!retriedAnswers.empty()) std::printf("  retried after: %s\n", retriedAnswers.c_str());
  return count(shots, Outcome::lost) == 0 ? 0 : 1;
}
