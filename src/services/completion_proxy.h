#pragma once
// The embedded chat-completions proxy: a loopback HTTP server at the proxy path that forwards to
// an upstream OpenAI-compatible server when one is configured and otherwise answers from the
// offline responder. It runs in-process on its own threads and touches no keyboard state.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/error.h"
#include "platform/http_client.h"
#include "platform/random.h"
#include "services/upstream.h"

namespace httplib {
class Server;
}

namespace lumeno::services {

// Larger request bodies are refused with 413 before they are read.
inline constexpr std::size_t kMaxCompletionRequestBytes = 1024 * 1024;

// Who answers the proxy's requests, for a badge in the simulator and `lumeno services`.
struct CompletionBackEnd {
  bool isOffline = true;
  std::string url;    // the upstream's chat-completions URL; empty when offline
  std::string model;  // "lumeno-offline", or the model requested upstream
  std::string description() const;
};

class CompletionProxy {
 public:
  struct Options {
    int port = 0;                            // 0: an ephemeral port
    std::optional<Upstream> upstream;        // none: the offline responder answers
    platform::HttpClient* client = nullptr;  // for the upstream; the shared client when null
    std::chrono::milliseconds upstreamTimeout = std::chrono::seconds(60);
    platform::Random* random = nullptr;  // the offline responder's draws; the process's when null
  };

  // Binds 127.0.0.1:port and starts serving; fails when the port cannot be bound.
  static platform::Result<std::unique_ptr<CompletionProxy>> start(Options options);
  // Stops serving and waits for requests in progress.
  ~CompletionProxy();
  CompletionProxy(const CompletionProxy&) = delete;
  CompletionProxy& operator=(const CompletionProxy&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>", the base to give the completion client.
  std::string baseUrl() const;
  CompletionBackEnd backEnd() const;

 private:
  explicit CompletionProxy(Options options);
  struct Handlers;

  Options options_;
  std::unique_ptr<httplib::Server> server_;
  std::unique_ptr<Handlers> handlers_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> hasStoppedListening_ = false;
};

}  // namespace lumeno::services
