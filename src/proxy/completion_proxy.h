#pragma once
// The embedded chat-completions proxy: an HTTP server at the proxy path that forwards to an
// upstream OpenAI-compatible server when one is configured and otherwise answers from the offline
// responder. It runs in-process on its own thread and touches no keyboard state.
//
// It spends the upstream key, so it answers only requests addressed to it (Host: a loopback name,
// or one of the public names it is given), refuses any that a web page sent (an Origin that is not
// its own) and takes only "Content-Type: application/json", which no page can send across sites
// without asking first.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/http_client.h"
#include "platform/error.h"
#include "platform/random.h"
#include "proxy/upstream.h"

namespace lumeno::net {
class HttpServer;
}

namespace lumeno::proxy {

// The header that carries an embedded proxy's access token.
inline constexpr std::string_view kProxyTokenHeader = "X-Lumeno-Proxy-Token";

// Larger request bodies are refused with 413 before they are read, however they are framed.
inline constexpr std::size_t kMaxCompletionRequestBytes = 1024 * 1024;

// A refusal that no retry mends (401, 403 or 404 from the upstream) is answered again, without
// asking the upstream, to the next kRefusalRepeats requests with the same body for the same URL,
// key and model within kRefusalMemory: the keyboard's client retries an answer it cannot decode
// three times, 0.3 s apart. A request after those, as a new generation, is asked of the upstream.
inline constexpr int kRefusalRepeats = 3;
inline constexpr auto kRefusalMemory = std::chrono::seconds(5);

// Who answers the proxy's requests, for a badge in the simulator and `lumeno services`.
struct CompletionBackEnd {
  bool isOffline = true;
  std::string url{};      // the upstream's chat-completions URL; empty when offline
  std::string model{};    // "lumeno-offline", or the model requested upstream
  std::string problem{};  // why there is no usable back end (a saved setting that is refused)
  std::string description() const;
  // Where the answers come from, without the model asked for: "offline responder", "upstream
  // <URL>", or "no usable back end".
  std::string place() const;
};

class CompletionProxy {
 public:
  struct Options {
    std::string host = "127.0.0.1";    // a private address when behind a load balancer
    int port = 0;                      // 0: an ephemeral port
    std::optional<Upstream> upstream;  // none: the offline responder answers
    // When set, asked before every request instead of `upstream`, so that a saved change of the
    // back end applies to the next request without a restart. Called on the server's thread and
    // by backEnd(); a failure is answered with 502 and its description.
    std::function<platform::Result<std::optional<Upstream>>()> upstreamSource{};
    net::HttpClient* client = nullptr;  // for the upstream; the shared client when null
    // An upstream answer ends once nothing of it has arrived for `upstreamStallTimeout`, or,
    // however steadily it arrives, once it has taken `upstreamTimeout` in all.
    std::chrono::milliseconds upstreamTimeout = std::chrono::minutes(10);
    std::chrono::milliseconds upstreamStallTimeout = std::chrono::seconds(60);
    platform::Random* random = nullptr;  // the offline responder's draws; the process's when null
    std::vector<std::string> publicHostNames;  // served besides the loopback names
    // The load balancers whose "X-Forwarded-For" names a client, for its share of the streams.
    std::vector<std::string> trustedProxies{};
    // When set, completions are answered only for requests that carry it in kProxyTokenHeader,
    // others get 401: the embedded proxy spends the saved key for this process alone, not for
    // another local user or program that finds its port.
    std::string accessToken{};
  };

  // Binds host:port and starts serving; fails when the port cannot be bound. Besides the proxy
  // path it answers GET /healthz and /readyz with 200 for a load balancer's checks: it keeps no
  // state between requests but a refusal's short memory (kRefusalMemory), so any instance can
  // answer any request.
  static platform::Result<std::unique_ptr<CompletionProxy>> start(Options options);
  // Stops serving and waits for requests in progress.
  ~CompletionProxy();
  CompletionProxy(const CompletionProxy&) = delete;
  CompletionProxy& operator=(const CompletionProxy&) = delete;

  int port() const;
  // "http://<host>:<port>", the base to give the completion client.
  std::string baseUrl() const;
  // Who answers the next request.
  CompletionBackEnd backEnd() const;
  // The server, for answering raw requests without a socket (fuzzing).
  net::HttpServer& server() { return *server_; }

 private:
  explicit CompletionProxy(Options options);
  struct Handlers;
  platform::Result<std::optional<Upstream>> currentUpstream() const;

  Options options_;
  std::unique_ptr<Handlers> handlers_;
  std::unique_ptr<net::HttpServer> server_;
};

}  // namespace lumeno::proxy
