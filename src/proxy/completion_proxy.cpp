#include "proxy/completion_proxy.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "completion/chat_stream_reader.h"
#include "completion/network_manager.h"
#include "completion/upstream_unreachable.h"
#include "net/http_server.h"
#include "platform/bounded_json.h"
#include "platform/run_loop.h"
#include "platform/secrets.h"
#include "proxy/answer_stream.h"
#include "proxy/masked_event_stream.h"
#include "proxy/offline_responder.h"

namespace lumeno::proxy {

namespace {

using net::HttpResponder;
using net::HttpServerRequest;
using net::HttpServerResponse;
using nlohmann::json;

constexpr const char* kJson = "application/json";

// `code`: a machine-readable reason the client acts on, or none.
HttpServerResponse errorResponse(int status, const std::string& message,
                                 const std::string& type = "invalid_request_error",
                                 std::optional<std::string_view> code = std::nullopt) {
  const json body = {{"error",
                      {{"message", message},
                       {"type", type},
                       {"param", nullptr},
                       {"code", code ? json(*code) : json(nullptr)}}}};
  // The message may quote the request (its path): invalid UTF-8 there must not throw.
  return HttpServerResponse::with(status, body.dump(-1, ' ', false, json::error_handler_t::replace),
                                  kJson);
}

// "application/json", with or without parameters such as "; charset=utf-8".
bool isJsonContentType(const std::optional<std::string>& type) {
  if (!type) return false;
  std::string mediaType = type->substr(0, type->find(';'));
  std::erase_if(mediaType, [](unsigned char c) { return std::isspace(c); });
  std::ranges::transform(mediaType, mediaType.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return mediaType == kJson;
}

// The model service accepts penalties in [-2, 2] only; the keyboard sends 5.
void clampPenalties(json& request) {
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

// Whether the client asked for the answer as it is written ("stream": true).
bool asksForStream(const json& request) {
  auto stream = request.find("stream");
  return stream != request.end() && stream->is_boolean() && stream->get<bool>();
}

// A refusal that no retry mends: the key, the permission or the model or address is wrong.
bool isLastingRefusal(int status) {
  return status == 401 || status == 403 || status == 404;
}

// Some OpenAI-compatible servers leave out members that the keyboard's record requires of every
// answer; a completion (an object with "choices") gets them filled in, with no tokens counted and
// the time of its arrival. Anything else, or a body that is not JSON, is passed on as it came.
void fillCompletionRecord(std::string& body, const std::string& model) {
  json answer = json::parse(body, nullptr, false);
  if (!answer.is_object() || !answer.contains("choices")) return;
  bool isChanged = false;
  const auto fill = [&](const char* key, json value) {
    auto it = answer.find(key);
    if (it != answer.end() && !it->is_null()) return;
    answer[key] = std::move(value);
    isChanged = true;
  };
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  fill("id", "chatcmpl-lumeno");
  fill("object", "chat.completion");
  fill("created", std::chrono::duration_cast<std::chrono::seconds>(now).count());
  fill("model", model);
  fill("usage", {{"prompt_tokens", 0}, {"completion_tokens", 0}, {"total_tokens", 0}});
  if (isChanged) body = answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The last lasting refusal of an upstream, answered again to the retries of the same request.
class RefusalMemory {
 public:
  // The refusal remembered for this request to this upstream, at most kRefusalRepeats times.
  std::optional<HttpServerResponse> recall(const Upstream& upstream, const std::string& body) {
    std::lock_guard lock(mutex_);
    if (!refusal_ || refusal_->request != identity(upstream, body)) return std::nullopt;
    if (std::chrono::steady_clock::now() >= refusal_->until || refusal_->repeatsLeft <= 0) {
      refusal_.reset();
      return std::nullopt;
    }
    --refusal_->repeatsLeft;
    return refusal_->answer;
  }

  void note(const Upstream& upstream, const std::string& body, const HttpServerResponse& answer) {
    std::lock_guard lock(mutex_);
    if (isLastingRefusal(answer.status)) {
      refusal_ =
          Refusal{identity(upstream, body), std::chrono::steady_clock::now() + kRefusalMemory,
                  kRefusalRepeats, answer};
    } else if (refusal_ && refusal_->request == identity(upstream, body)) {
      refusal_.reset();  // the upstream has changed its mind
    }
  }

 private:
  struct Refusal {
    std::string request;  // URL, key, model and body it was given for
    std::chrono::steady_clock::time_point until;
    int repeatsLeft;
    HttpServerResponse answer;
  };
  static std::string identity(const Upstream& upstream, const std::string& body) {
    return upstream.baseUrl + '\n' + upstream.apiKey + '\n' + upstream.model + '\n' + body;
  }

  std::mutex mutex_;
  std::optional<Refusal> refusal_;
};

// A thread of its own that sends offline answers word by word, so that no server thread waits.
class StreamPacer {
 public:
  StreamPacer() {
    std::promise<platform::TaskPoster> started;
    auto poster = started.get_future();
    thread_ = std::thread([&started] {
      platform::RunLoop loop;
      started.set_value(loop.poster());
      loop.run();
    });
    poster_ = poster.get();
  }
  ~StreamPacer() {
    poster_.post([] { platform::RunLoop::current()->stop(); });
    thread_.join();
  }
  StreamPacer(const StreamPacer&) = delete;
  StreamPacer& operator=(const StreamPacer&) = delete;

  // Sends `steps` to `stream`, the first at once and each later one a pause after the one before;
  // a stream whose client has gone gets no more.
  void send(std::shared_ptr<net::HttpEventStream> stream, std::vector<std::string> steps) {
    poster_.post([stream = std::move(stream), steps = std::move(steps)]() mutable {
      sendFrom(0, std::move(stream), std::move(steps));
    });
  }

 private:
  static void sendFrom(std::size_t next, std::shared_ptr<net::HttpEventStream> stream,
                       std::vector<std::string> steps) {
    if (!stream->isOpen()) return;
    stream->send(std::move(steps[next]));
    if (++next == steps.size()) return stream->finish();
    platform::RunLoop::current()
        ->postDelayed(kStreamWordPause,
                      [next, stream = std::move(stream), steps = std::move(steps)]() mutable {
                        sendFrom(next, std::move(stream), std::move(steps));
                      })
        .detach();
  }

  std::thread thread_;
  platform::TaskPoster poster_;
};

// Takes as long whatever the first differing byte: the answer's timing tells nothing of the token.
bool isSameSecret(std::string_view given, std::string_view secret) {
  unsigned difference = given.size() == secret.size() ? 0 : 1;
  for (std::size_t i = 0; i < secret.size(); ++i)
    difference |= static_cast<unsigned char>(i < given.size() ? given[i] : 0) ^
                  static_cast<unsigned char>(secret[i]);
  return difference == 0;
}

}  // namespace

std::string CompletionBackEnd::description() const {
  if (!problem.empty()) return place() + ": " + problem;
  return place() + ", model \"" + model + "\"";
}

std::string CompletionBackEnd::place() const {
  if (!problem.empty()) return "no usable back end";
  if (isOffline) return "offline responder";
  return "upstream " + net::redactedUrl(url);
}

struct CompletionProxy::Handlers {
  const CompletionProxy& proxy;
  const Options& options;
  std::mutex randomMutex;  // the injected source need not be thread-safe; guards `recent` too
  RecentOfflineAnswers recent;
  StreamPacer pacer;
  // Shared with the HTTP client's callbacks, which may outlive the proxy.
  std::shared_ptr<RefusalMemory> refusals = std::make_shared<RefusalMemory>();

  // What was asked of the upstream, for remembering its refusal.
  struct Asked {
    Upstream upstream;
    std::string body;
    std::shared_ptr<RefusalMemory> refusals;
  };

  void complete(const HttpServerRequest& request, const HttpResponder& responder) {
    if (!options.accessToken.empty() &&
        !isSameSecret(request.headers.value(kProxyTokenHeader).value_or(""), options.accessToken)) {
      return responder.send(errorResponse(401, "This proxy serves the process that started it."));
    }
    if (!isJsonContentType(request.headers.value("Content-Type"))) {
      return responder.send(errorResponse(415,
                                          "The request body must be JSON, sent as \"Content-Type: "
                                          "application/json\"."));
    }
    auto body = platform::parseBoundedJson(request.body);
    if (!body) return responder.send(errorResponse(400, "The request body is not valid JSON."));
    if (!body->is_object())
      return responder.send(errorResponse(400, "The request body must be a JSON object."));
    auto upstream = proxy.currentUpstream();
    if (!upstream) {
      return responder.send(errorResponse(502, upstream.error().description, "upstream_error"));
    }
    if (*upstream) return forward(std::move(*body), **upstream, responder);

    platform::Result<json> answer;
    {
      std::lock_guard lock(randomMutex);
      answer = offlineAnswer(*body, options.random ? *options.random : platform::processRandom(),
                             &recent);
    }
    if (!answer) return responder.send(errorResponse(400, answer.error().description));
    if (!asksForStream(*body))
      return responder.send(HttpServerResponse::with(200, answer->dump(), kJson));
    // The server answers 503 itself when it has too many streams open.
    auto stream = responder.openEventStream();
    if (!stream) return;
    stream->setLossless();
    pacer.send(std::move(stream), streamSteps(*answer));
  }

  // Answers when the upstream has, on the HTTP client's thread; the server's thread goes on.
  void forward(json body, const Upstream& upstream, const HttpResponder& responder) {
    // The keyboard's client retries an answer it cannot decode; a refusal that no retry mends is
    // answered again from here instead of being asked of the upstream again.
    clampPenalties(body);
    body["model"] = upstream.model;
    std::string sent = body.dump(-1, ' ', false, json::error_handler_t::replace);
    if (auto refused = refusals->recall(upstream, sent)) return responder.send(std::move(*refused));
    net::HttpRequest forwarded;
    forwarded.url = upstream.baseUrl + "/chat/completions";
    forwarded.method = "POST";
    forwarded.headers.add("Content-Type", kJson);
    if (!upstream.apiKey.empty())
      forwarded.headers.add("Authorization", "Bearer " + upstream.apiKey);
    forwarded.body = sent;
    forwarded.timeout = options.upstreamTimeout;
    forwarded.stallTimeout = options.upstreamStallTimeout;

    net::HttpClient& client = options.client ? *options.client : net::HttpClient::shared();
    if (asksForStream(body))
      return relay(std::move(forwarded), client, {upstream, std::move(sent), refusals}, responder);
    client.start(std::move(forwarded),
                 [asked = Asked{upstream, std::move(sent), refusals},
                  responder](net::HttpReply reply) { passOn(std::move(reply), asked, responder); });
  }

  // The upstream's whole answer, or 502 when there is none.
  static void passOn(net::HttpReply reply, const Asked& asked, const HttpResponder& responder) {
    if (reply.error || !reply.response || !reply.body) {
      const std::string why = reply.error ? reply.error->description : "no answer";
      return responder.send(errorResponse(502, completion::upstreamUnreachableMessage(why),
                                          "upstream_error", completion::kUpstreamUnreachableCode));
    }
    HttpServerResponse answer;
    answer.status = reply.response->status;
    answer.headers.add("Content-Type",
                       reply.response->headers.value("Content-Type").value_or(kJson));
    // An upstream that quotes the key (in a refusal, say) must not hand it to the proxy's clients.
    answer.body = platform::maskSecrets(std::move(*reply.body));
    if (answer.status == 200) fillCompletionRecord(answer.body, asked.upstream.model);
    asked.refusals->note(asked.upstream, asked.body, answer);
    responder.send(std::move(answer));
  }

  // Passes an event stream from the upstream on as it comes, each event when it arrives, with the
  // key masked across events; its bound applies to the running total. Any other answer (an
  // error, a server that does not stream) is passed on whole, as forward() does.
  static void relay(net::HttpRequest forwarded, net::HttpClient& client, Asked asked,
                    const HttpResponder& responder) {
    struct Relay {
      explicit Relay(std::string key) : masked(std::move(key), completion::kMaxStreamEventBytes) {}

      bool hasHead = false;
      std::shared_ptr<net::HttpEventStream> stream;
      MaskedEventStream masked;  // the key the upstream was sent, should it echo it
      std::string body;

      // Ends the upstream request once the client's stream has closed, whichever comes first: the
      // request's id or the close.
      void endUpstreamWhenClosed(net::HttpClient& upstreamClient,
                                 std::optional<net::HttpRequestId> startedAs = std::nullopt) {
        std::lock_guard lock(mutex);
        if (startedAs) request = *startedAs;
        if (!startedAs) isClosed = true;
        if (isClosed && request) upstreamClient.cancel(request);
      }

     private:
      std::mutex mutex;  // the id comes on the server's thread, the close on any
      net::HttpRequestId request = 0;
      bool isClosed = false;
    };
    auto relay = std::make_shared<Relay>(asked.upstream.apiKey);
    forwarded.onBodyPiece = [relay, responder, &client](const net::HttpResponse& head,
                                                        std::string_view piece) {
      if (!relay->hasHead) {
        relay->hasHead = true;
        if (head.status == 200 &&
            completion::isEventStream(head.headers.value("Content-Type").value_or(""))) {
          relay->stream = responder.openEventStream();
          if (!relay->stream) return false;
          relay->stream->setLossless();
          // A client that goes away ends the upstream's answer at once, not at its next piece:
          // the upstream may be slow to write one, or stalled.
          relay->stream->setCloseObserver([weak = std::weak_ptr<Relay>(relay), &client] {
            if (auto alive = weak.lock()) alive->endUpstreamWhenClosed(client);
          });
        }
      }
      if (!relay->stream) {
        relay->body.append(piece);
        return true;
      }
      if (!relay->stream->isOpen()) return false;  // the client has gone
      auto events = relay->masked.add(piece);
      if (!events) {
        // Cut short, the stream ends without its "[DONE]"; the event says why.
        const json error = {
            {"error", {{"message", events.error().description}, {"type", "upstream_error"}}}};
        relay->stream->send("data: " + error.dump() + "\n\n");
        return false;
      }
      if (!events->empty()) relay->stream->send(std::move(*events));
      return true;
    };
    const net::HttpRequestId id = client.start(
        std::move(forwarded), [relay, asked = std::move(asked), responder](net::HttpReply reply) {
          // A stream cut short ends without its "[DONE]", which tells the client.
          if (relay->stream) {
            if (std::string held = relay->masked.finish(); !held.empty())
              relay->stream->send(std::move(held));
            return relay->stream->finish();
          }
          if (!reply.error) reply.body = std::move(relay->body);
          passOn(std::move(reply), asked, responder);
        });
    relay->endUpstreamWhenClosed(client, id);
  }
};

CompletionProxy::CompletionProxy(Options options)
    : options_(std::move(options)), handlers_(std::make_unique<Handlers>(*this, options_)) {
  Handlers& handlers = *handlers_;
  net::HttpServerOptions server;
  server.address = options_.host;
  server.port = options_.port;
  server.publicHostNames = options_.publicHostNames;
  server.trustedProxies = options_.trustedProxies;
  server.forbiddenMessage = "This proxy answers only requests addressed to it, not from web pages.";
  // The upstream's own timeout answers first; this is the backstop.
  server.answerDeadline = options_.upstreamTimeout + std::chrono::seconds(5);
  server.answerDeadlineStatus = 504;
  server.answerDeadlineMessage = "The upstream server did not answer in time.";
  // Requests are a few KiB; sixteen of the largest at once leave room for the read service.
  server.maxBodyBytesInFlight = 16 * kMaxCompletionRequestBytes;
  server.errorResponse = [](int status, const std::string& message) {
    return errorResponse(status, message);
  };
  const auto answerOk = [](HttpServerRequest&, HttpResponder responder) {
    responder.send(HttpServerResponse::with(200, "ok\n", "text/plain"));
  };
  server_ = std::make_unique<net::HttpServer>(
      std::move(server), std::vector<net::HttpRoute>{
                             {.method = "POST",
                              .path = std::string(completion::kProxyPath),
                              .handler =
                                  [&handlers](HttpServerRequest& request, HttpResponder responder) {
                                    handlers.complete(request, responder);
                                  },
                              .maxBodyBytes = kMaxCompletionRequestBytes,
                              .tooLargeMessage = "The request body is larger than 1 MiB."},
                             {.method = "GET", .path = "/healthz", .handler = answerOk},
                             {.method = "GET", .path = "/readyz", .handler = answerOk}});
}

platform::Result<std::unique_ptr<CompletionProxy>> CompletionProxy::start(Options options) {
  std::unique_ptr<CompletionProxy> proxy(new CompletionProxy(std::move(options)));
  if (!proxy->server_->start()) {
    const int port = proxy->options_.port;
    return platform::fail("CompletionProxy", port,
                          "The completion proxy could not listen on " + proxy->options_.host + ":" +
                              std::to_string(port) + ".");
  }
  return proxy;
}

CompletionProxy::~CompletionProxy() {
  server_->stop();
}

int CompletionProxy::port() const {
  return server_->port();
}

std::string CompletionProxy::baseUrl() const {
  const std::string& host = options_.host;
  return "http://" + (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
         std::to_string(port());
}

platform::Result<std::optional<Upstream>> CompletionProxy::currentUpstream() const {
  if (options_.upstreamSource) return options_.upstreamSource();
  return options_.upstream;
}

CompletionBackEnd CompletionProxy::backEnd() const {
  auto upstream = currentUpstream();
  if (!upstream) return {.isOffline = false, .problem = upstream.error().description};
  if (!*upstream) return {.isOffline = true, .model = std::string(kOfflineModel)};
  return {.isOffline = false,
          .url = (*upstream)->baseUrl + "/chat/completions",
          .model = (*upstream)->model};
}

}  // namespace lumeno::proxy
