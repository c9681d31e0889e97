#pragma once
// The local OCR read service: the Read v3.2 protocol over HTTP, backed by Tesseract.
//
//   POST {endpoint}/vision/v3.2/read/analyze          body: the image (PNG or JPEG)
//     202, header Operation-Location: {endpoint}/vision/v3.2/read/analyzeResults/{id}
//     401 wrong key, 400 not an image or above 100 megapixels, 413 body above 20 MiB,
//     429 queue full
//   GET  {endpoint}/vision/v3.2/read/analyzeResults/{id}
//     200 {"status": "notStarted" | "running" | "succeeded" | "failed", ...}, 404 unknown id
//   other methods on these paths: 405; other paths: 404
//
// Requests must be addressed to it (Host: a loopback name, or one of the public names it is given)
// and carry no Origin but its own, so web pages cannot use it.
// Every request must carry the configured key in "Ocp-Apim-Subscription-Key"; every error answer
// is {"error": {"code": ..., "message": ...}}. Images are read one at a time on a worker thread.
// Memory stays bounded: at most `maxQueuedJobs` images wait, at most `maxStoredResults` operations
// are kept (the oldest finished one makes room; with none finished, 429), and finished results
// expire after `resultLifetime`.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/error.h"
#include "services/ocr_page.h"

namespace lumeno::platform {
class HttpServer;
}

namespace lumeno::services {

// Reads one PNG or JPEG image into a page, on the service's worker thread.
using ImageReader = std::function<platform::Result<OcrPage>(std::span<const std::uint8_t> image)>;

struct OcrReadServiceOptions {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: an ephemeral port
  std::string subscriptionKey;
  std::string tessdataPath;  // empty: Tesseract's default place
  // Makes the reader on the worker thread; empty: Tesseract with the model from `tessdataPath`.
  std::function<platform::Result<ImageReader>()> makeReader;
  std::vector<std::string> publicHostNames;  // served besides the loopback names
  std::chrono::steady_clock::duration resultLifetime = std::chrono::minutes(5);
  std::size_t maxStoredResults = 64;
  std::size_t maxQueuedJobs = 4;
  std::size_t maxBodyBytes = 20 * 1024 * 1024;
  // The clock that results expire by; tests pass one that moves only when told.
  std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;
};

class OcrReadService {
 public:
  explicit OcrReadService(OcrReadServiceOptions options);
  ~OcrReadService();  // stops
  OcrReadService(const OcrReadService&) = delete;
  OcrReadService& operator=(const OcrReadService&) = delete;

  // Loads the OCR model and starts serving. Fails if the model cannot be loaded or the address
  // cannot be bound.
  platform::Result<void> start();
  // Stops serving and waits for the image being read, if any. Idempotent.
  void stop();

  int port() const;
  // "http://127.0.0.1:PORT": the base that the fixed paths are appended to.
  std::string endpoint() const;

  // Waits until no image is queued or being read; false if `timeout` passed first. For callers
  // that need every accepted image read (shutdown, tests, benchmarks).
  bool waitUntilIdle(std::chrono::milliseconds timeout);

  // The server, for answering raw requests without a socket (fuzzing).
  platform::HttpServer& server();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace lumeno::services
