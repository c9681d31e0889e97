// lumeno services [--proxy-port N] [--ocr-port N]: the embedded back ends on their own, until
// SIGINT or SIGTERM.

#include <signal.h>

#include <iostream>
#include <memory>

#include "cli/command.h"
#include "completion/network_manager.h"
#include "ocr/read_service_configuration.h"
#include "services/completion_proxy.h"
#include "services/ocr_read_service.h"
#include "services/upstream.h"

namespace lumeno::cli {

namespace {

// Blocks the stop signals in this thread and every thread started after it, so that they can be
// awaited with sigwait instead of interrupting whatever thread they hit.
sigset_t blockStopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

std::unique_ptr<services::CompletionProxy> startCompletionProxy(int port) {
  auto upstream = services::upstreamFromEnvironment();
  if (!upstream) throw CommandError(upstream.error().description);
  services::CompletionProxy::Options options;
  options.port = port;
  options.upstream = *upstream;
  auto proxy = services::CompletionProxy::start(std::move(options));
  if (!proxy) throw CommandError(proxy.error().description);
  std::cout << "completion proxy: " << (*proxy)->baseUrl() << std::string(completion::kProxyPath)
            << " (" << (*proxy)->backEnd().description() << ")\n"
            << "  use it with LUMENO_PROXY_URL=" << (*proxy)->baseUrl() << "\n";
  return std::move(*proxy);
}

// Accepts the key that the OCR client sends (LUMENO_OCR_KEY or the built-in one).
std::unique_ptr<services::OcrReadService> startReadService(int port) {
  services::OcrReadServiceOptions options;
  options.port = port;
  options.subscriptionKey = ocr::readServiceConfiguration("").subscriptionKey;
  auto service = std::make_unique<services::OcrReadService>(std::move(options));
  if (auto started = service->start(); !started) {
    throw CommandError("the OCR read service cannot start: " + started.error().description);
  }
  std::cout << "OCR read service: " << service->endpoint() << std::string(ocr::kReadAnalyzePath)
            << " (Tesseract)\n"
            << "  use it with LUMENO_OCR_ENDPOINT=" << service->endpoint() << "\n";
  return service;
}

}  // namespace

int runServicesCommand(Arguments& args) {
  const int proxyPort = static_cast<int>(args.takeInteger("--proxy-port", 0, 65535).value_or(0));
  const int ocrPort = static_cast<int>(args.takeInteger("--ocr-port", 0, 65535).value_or(0));
  if (!args.positional().empty()) throw UsageError("services takes no arguments.");

  const sigset_t stopSignals = blockStopSignals();
  auto proxy = startCompletionProxy(proxyPort);
  auto readService = startReadService(ocrPort);
  std::cout << "Serving on 127.0.0.1 until interrupted." << std::endl;

  int received = 0;
  sigwait(&stopSignals, &received);
  return 0;
}

}  // namespace lumeno::cli
