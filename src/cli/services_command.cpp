// lumeno services: the embedded back ends on their own, until SIGINT or SIGTERM. Several of them
// (replicas) can serve behind a load balancer when they share an operation store in Redis.

#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <ranges>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "completion/network_manager.h"
#include "ocr/read_service_configuration.h"
#include "net/client_address.h"
#include "proxy/completion_proxy.h"
#include "proxy/upstream.h"
#include "reader/ocr_read_service.h"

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

struct ServicesOptions {
  std::string host = "127.0.0.1";
  int proxyPort = 0;
  int ocrPort = 0;
  std::string ocrStore;      // "memory" or "redis://host:port/db"
  std::string ocrPublicUrl;  // the base Operation-Location names; empty: the service's own
  // Host names the services answer besides the loopback ones: the load balancer's, whose Host
  // header it passes on.
  std::vector<std::string> publicHostNames;
  // The load balancers whose "X-Forwarded-For" names the services' clients
  // (LUMENO_TRUSTED_PROXY, or --trusted-proxy).
  std::vector<std::string> trustedProxies;
  reader::OperationStoreLimits limits;
};

std::unique_ptr<proxy::CompletionProxy> startCompletionProxy(const ServicesOptions& given) {
  auto upstream = proxy::upstreamFromEnvironment();
  if (!upstream) throw CommandError(upstream.error().description);
  proxy::CompletionProxy::Options options;
  options.host = given.host;
  options.port = given.proxyPort;
  options.publicHostNames = given.publicHostNames;
  options.trustedProxies = given.trustedProxies;
  options.upstream = *upstream;
  auto proxy = proxy::CompletionProxy::start(std::move(options));
  if (!proxy) throw CommandError(proxy.error().description);
  std::cout << "completion proxy: " << (*proxy)->baseUrl() << std::string(completion::kProxyPath)
            << " (" << (*proxy)->backEnd().description() << ")\n"
            << "  use it with LUMENO_PROXY_URL=" << (*proxy)->baseUrl() << "\n";
  return std::move(*proxy);
}

std::vector<std::string> commaList(std::string_view text) {
  std::vector<std::string> items;
  for (const auto item : std::views::split(text, ','))
    if (!std::string_view(item).empty()) items.emplace_back(std::string_view(item));
  return items;
}

bool isLoopbackAddress(std::string_view host) {
  return host.starts_with("127.") || host == "::1" || host == "localhost";
}

// The key that the read service accepts: LUMENO_OCR_KEY, or the built-in one on loopback only.
// Every binary carries the built-in key, so on any other address it would keep nobody out.
std::string readServiceKey(const ServicesOptions& given) {
  std::string key = ocr::readServiceConfiguration("").subscriptionKey;
  if (key == ocr::kDefaultSubscriptionKey && !isLoopbackAddress(given.host)) {
    throw CommandError("the OCR read service on " + given.host +
                       " needs a key of its own: set LUMENO_OCR_KEY (the package's install step "
                       "writes a random one to /etc/lumeno/services-key).");
  }
  return key;
}

std::unique_ptr<reader::OcrReadService> startReadService(const ServicesOptions& given) {
  const std::string key = readServiceKey(given);
  auto store = reader::openOperationStore(given.ocrStore, given.limits);
  if (!store) throw CommandError("the OCR read service cannot start: " + store.error().description);
  reader::OcrReadServiceOptions options;
  options.host = given.host;
  options.port = given.ocrPort;
  options.publicEndpoint = given.ocrPublicUrl;
  options.publicHostNames = given.publicHostNames;
  options.trustedProxies = given.trustedProxies;
  options.store = std::move(*store);
  options.subscriptionKey = key;
  auto service = std::make_unique<reader::OcrReadService>(std::move(options));
  if (auto started = service->start(); !started) {
    throw CommandError("the OCR read service cannot start: " + started.error().description);
  }
  std::cout << "OCR read service: " << service->endpoint() << std::string(ocr::kReadAnalyzePath)
            << " (Tesseract, operations "
            << (given.ocrStore.empty() ? std::string("in memory") : "in " + given.ocrStore) << ")\n"
            << "  use it with LUMENO_OCR_ENDPOINT=" << service->endpoint() << "\n";
  return service;
}

}  // namespace

int runServicesCommand(Arguments& args) {
  ServicesOptions options;
  options.host = args.takeValue("--host").value_or(options.host);
  options.proxyPort = static_cast<int>(args.takeInteger("--proxy-port", 0, 65535).value_or(0));
  options.ocrPort = static_cast<int>(args.takeInteger("--ocr-port", 0, 65535).value_or(0));
  const char* storeVariable = std::getenv("LUMENO_OCR_STORE");
  options.ocrStore = args.takeValue("--ocr-store").value_or(storeVariable ? storeVariable : "");
  options.ocrPublicUrl = args.takeValue("--ocr-public-url").value_or("");
  options.publicHostNames = commaList(args.takeValue("--public-host").value_or(""));
  const char* trustedVariable = std::getenv("LUMENO_TRUSTED_PROXY");
  options.trustedProxies =
      commaList(args.takeValue("--trusted-proxy").value_or(trustedVariable ? trustedVariable : ""));
  for (const auto& proxy : options.trustedProxies)
    if (!net::isIpAddress(proxy))
      throw UsageError("--trusted-proxy takes IP addresses: \"" + proxy + "\" is none.");
  if (auto queue = args.takeInteger("--ocr-queue", 1, 100000)) options.limits.maxQueued = *queue;
  if (auto mebibytes = args.takeInteger("--ocr-queue-mib", 1, 65536))
    options.limits.maxQueuedBytes = static_cast<std::size_t>(*mebibytes) * 1024 * 1024;
  if (auto seconds = args.takeInteger("--ocr-claim-timeout", 1, 3600))
    options.limits.claimTimeout = std::chrono::seconds(*seconds);
  options.limits.isShared = !args.takeFlag("--no-client-shares");
  if (!args.positional().empty()) throw UsageError("services takes no arguments.");

  readServiceKey(options);  // refused before anything starts
  const sigset_t stopSignals = blockStopSignals();
  auto proxy = startCompletionProxy(options);
  auto readService = startReadService(options);
  std::cout << "Serving on " << options.host << " until interrupted." << std::endl;

  int received = 0;
  sigwait(&stopSignals, &received);
  // Stop taking work, finish the image being read (images still queued in a shared store are
  // left to the other replicas), then let the requests in progress end.
  std::cout << "Stopping: finishing the image being read." << std::endl;
  readService->drain();
  proxy.reset();
  readService->stop();
  std::cout << "Stopped." << std::endl;
  return 0;
}

}  // namespace lumeno::cli
