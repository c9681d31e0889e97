#include "services/completion_proxy.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>

#include "completion/network_manager.h"
#include "services/offline_responder.h"

namespace lumeno::services {

namespace {

using nlohmann::json;

constexpr const char* kJson = "application/json";

// Sets the status and a body of the form {"error": {message, type, param: null, code: null}}, the
// shape used for every error in this file.
void sendError(httplib::Response& response, int status, const std::string& message,
               const std::string& type = "invalid_request_error") {
  response.status = status;
  const json body = {
      {"error", {{"message", message}, {"type", type}, {"param", nullptr}, {"code", nullptr}}}};
  response.set_content(body.dump(), kJson);
}

// The model service accepts penalties in [-2, 2] only; the keyboard sends 5.
void clampPenalties(json& request) {
  // Each kind of JSON number is clamped in its own type, so an integer stays an integer: unsigned
  // 5 becomes 2, float -3.5 becomes -2.0. Keys that are absent or not numbers are left as they
  // are.
  for (const char* key : {"frequency_penalty", "presence_penalty"}) {
    auto it = request.find(key);
    if (it == request.end() || !it->is_number()) continue;
    if (it->is_number_float()) {
      *it = std::clamp(it->get<double>(), -2.0, 2.0);
    } else if (it->is_number_unsigned()) {
      *it = std::min<std::uint64_t>(it->get<std::uint64_t>(), 2);
    } else {
      *it = std::clamp<std::int64_t>(it->get<std::int64_t>(), -2, 2);
    }
  }
}

}  // namespace

// Readable text naming the back end in use.
std::string CompletionBackEnd::description() const {
  if (isOffline) return "offline responder, model \"" + model + "\"";
  return "upstream " + url + ", model \"" + model + "\"";
}

// Server threads may call complete concurrently; options is a reference into the owning proxy, so
// this object must not outlive it.
struct CompletionProxy::Handlers {
  const Options& options;
  std::mutex randomMutex;  // the injected source need not be thread-safe

  void complete(const httplib::Request& request, httplib::Response& response) {
    // Parsing with exceptions off turns invalid JSON into a discarded value instead of throwing.
    json body = json::parse(request.body, nullptr, false);
    if (body.is_discarded()) return sendError(response, 400, "The request body is not valid JSON.");
    if (!body.is_object())
      return sendError(response, 400, "The request body must be a JSON object.");
    // Once an upstream is configured, every request is forwarded and the offline responder is
    // never used.
    if (options.upstream) return forward(std::move(body), response);

    platform::Result<json> answer;
    {
      // The lock covers only offlineAnswer, which draws from the random source: the injected one,
      // or the process source when none is given.
      std::lock_guard lock(randomMutex);
      answer = offlineAnswer(body, options.random ? *options.random : platform::processRandom());
    }
    if (!answer) return sendError(response, 400, answer.error().description);
    response.status = 200;
    response.set_content(answer->dump(), kJson);
  }

  void forward(json body, httplib::Response& response) {
    const Upstream& upstream = *options.upstream;
    // The caller's model name never reaches the upstream; it is replaced with the configured one.
    clampPenalties(body);
    body["model"] = upstream.model;
    platform::HttpRequest forwarded;
    forwarded.url = upstream.baseUrl + "/chat/completions";
    forwarded.method = "POST";
    forwarded.headers.add("Content-Type", kJson);
    if (!upstream.apiKey.empty())
      forwarded.headers.add("Authorization", "Bearer " + upstream.apiKey);
    // The replace handler substitutes invalid UTF-8 in strings instead of letting dump throw.
    forwarded.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
    forwarded.timeout = options.upstreamTimeout;

    // This server thread waits; the HTTP client's worker does the transfer.
    std::promise<platform::HttpReply> promise;
    auto future = promise.get_future();
    platform::HttpClient& client =
        options.client ? *options.client : platform::HttpClient::shared();
    // Capturing the promise by reference relies on this frame staying alive while future.get()
    // below waits for the value.
    client.start(std::move(forwarded),
                 [&promise](platform::HttpReply reply) { promise.set_value(std::move(reply)); });
    platform::HttpReply reply = future.get();

    // A transport error, a missing response or a missing body all become 502 with type
    // upstream_error.
    if (reply.error || !reply.response || !reply.body) {
      const std::string why = reply.error ? reply.error->description : "no answer";
      return sendError(response, 502, "The upstream server could not be reached: " + why,
                       "upstream_error");
    }
    // The upstream's status and body are passed on as they are, error statuses included; the
    // content type falls back to JSON when none is sent.
    response.status = reply.response->status;
    const std::string type = reply.response->headers.value("Content-Type").value_or(kJson);
    response.set_content(std::move(*reply.body), type.c_str());
  }
};

CompletionProxy::CompletionProxy(Options options)
    : options_(std::move(options)),
      server_(std::make_unique<httplib::Server>()),
      handlers_(std::make_unique<Handlers>(options_)) {}

platform::Result<std::unique_ptr<CompletionProxy>> CompletionProxy::start(Options options) {
  std::unique_ptr<CompletionProxy> proxy(new CompletionProxy(std::move(options)));
  httplib::Server& server = *proxy->server_;
  Handlers& handlers = *proxy->handlers_;
  const std::string path(completion::kProxyPath);

  // SO_REUSEADDR for quick restarts, but not the library's default SO_REUSEPORT, with which a
  // second server on a busy port would silently share it instead of failing.
  server.set_socket_options([](int socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // One request per connection: this library's server keeps an idle connection open for its
  // whole keep-alive time even after stop(), which would hold up every shutdown. On loopback a
  // new connection costs next to nothing.
  server.set_keep_alive_max_count(1);
  server.set_payload_max_length(kMaxCompletionRequestBytes);
  // The handlers object lives in the proxy, and the destructor stops the server before it is
  // destroyed.
  server.Post(path, [&handlers](const httplib::Request& request, httplib::Response& response) {
    handlers.complete(request, response);
  });
  // All other methods on the path get 405 with an Allow: POST header.
  auto notAllowed = [](const httplib::Request& request, httplib::Response& response) {
    response.set_header("Allow", "POST");
    sendError(response, 405, "The method " + request.method + " is not allowed here; use POST.");
  };
  server.Get(path, notAllowed);
  server.Put(path, notAllowed);
  server.Delete(path, notAllowed);
  server.Patch(path, notAllowed);
  server.Options(path, notAllowed);
  // Statuses that the server sets itself (unknown path, oversized body) get the same error shape.
  server.set_error_handler([](const httplib::Request& request, httplib::Response& response) {
    // A response that already has a body, such as a 405 from above, is kept; only bare statuses
    // get one here.
    if (!response.body.empty()) return;
    switch (response.status) {
      case 404:
        return sendError(response, 404, "There is nothing at " + request.path + ".");
      case 413:
        return sendError(response, 413, "The request body is larger than 1 MiB.");
      default:
        return sendError(response, response.status, "The request could not be handled.");
    }
  });

  const int port = proxy->options_.port;
  // Port 0 means any free port, and bind_to_any_port returns the port it chose. The check below
  // treats a port_ of zero or less as a failed bind.
  if (port == 0) {
    proxy->port_ = server.bind_to_any_port("127.0.0.1");
  } else if (server.bind_to_port("127.0.0.1", port)) {
    proxy->port_ = port;
  }
  if (proxy->port_ <= 0) {
    return platform::fail(
        "CompletionProxy", port,
        "The completion proxy could not listen on 127.0.0.1:" + std::to_string(port) + ".");
  }
  CompletionProxy* running = proxy.get();
  // hasStoppedListening_ is set when listen_after_bind returns, so the wait loop below also ends
  // if listening fails at once.
  running->thread_ = std::thread([running] {
    running->server_->listen_after_bind();
    running->hasStoppedListening_ = true;
  });
  // The server ignores stop() until it runs, so it must be running before anyone can stop it.
  while (!server.is_running() && !running->hasStoppedListening_) std::this_thread::yield();
  return proxy;
}

CompletionProxy::~CompletionProxy() {
  // stop makes listen_after_bind return, so the join that follows can finish.
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string CompletionProxy::baseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

CompletionBackEnd CompletionProxy::backEnd() const {
  // With no upstream, the back end is offline, with an empty URL and the offline model's name.
  if (!options_.upstream) return {true, "", std::string(kOfflineModel)};
  return {false, options_.upstream->baseUrl + "/chat/completions", options_.upstream->model};
}

}  // namespace lumeno::services
