#pragma once
// The local OCR read service: the Read v3.2 protocol over HTTP, backed by Tesseract.
//
//   POST {endpoint}/vision/v3.2/read/analyze          body: the image (PNG or JPEG)
//     202, header Operation-Location: {endpoint}/vision/v3.2/read/analyzeResults/{id}
//     401 wrong key, 400 not an image or above 100 megapixels, 413 body above 20 MiB,
//     429 queue full, or the client holds its share of it (client_address.h says who a client is)
//   GET  {endpoint}/vision/v3.2/read/analyzeResults/{id}
//     200 {"status": "notStarted" | "running" | "succeeded" | "failed", ...}, 404 unknown id
//   other methods on these paths: 405; other paths: 404
//
// Requests must be addressed to it (Host: a loopback name, or one of the public names it is given)
// and carry no Origin but its own, so web pages cannot use it.
// Every request must carry the configured key in "Ocp-Apim-Subscription-Key"; every error answer
// is {"error": {"code": ..., "message": ...}}; a store that cannot be reached answers 503.
// Operations and the images waiting to be read live in an OperationStore: this process's memory,
// or a Redis server that several instances share, each reading one image at a time on its worker
// thread.
//
//   GET  /healthz    200 while the process runs
//   GET  /readyz     200 when the store answers, has room for an image and the service is not
//                    shutting down; 429 when the shared queue is full (polls are still answered);
//                    503 otherwise (for a load balancer's checks)

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/error.h"
#include "reader/ocr_page.h"
#include "reader/operation_store.h"

namespace lumeno::net {
class HttpServer;
}

namespace lumeno::reader {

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
  // The addresses of the load balancers in front, whose "X-Forwarded-For" names the client.
  std::vector<std::string> trustedProxies;
  // The base that "Operation-Location" names, such as the load balancer in front of several
  // instances ("https://ocr.example.com"); empty: this server's own endpoint().
  std::string publicEndpoint;
  std::size_t maxBodyBytes = 20 * 1024 * 1024;
  std::shared_ptr<OperationStore> store;  // none: a MemoryOperationStore with its defaults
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
  // Stops taking work: uploads and readiness checks answer 503 and no further image is claimed;
  // the image being read is finished. Polls are still answered. Returns once nothing is being
  // read. Images still queued stay in the store for other instances.
  void drain();
  // Drains, then stops serving. Idempotent.
  void stop();

  int port() const;
  // "http://127.0.0.1:PORT": the base that the fixed paths are appended to.
  std::string endpoint() const;

  // Waits until the store holds no image queued or being read; false if `timeout` passed first.
  // For callers that need every accepted image read (tests, benchmarks).
  bool waitUntilIdle(std::chrono::milliseconds timeout);

  // The server, for answering raw requests without a socket (fuzzing).
  net::HttpServer& server();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace lumeno::reader
