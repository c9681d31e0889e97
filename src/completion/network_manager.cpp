#include "completion/network_manager.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "completion/chat_gpt_response.h"
#include "completion/chat_stream_reader.h"
#include "completion/completion_request.h"
#include "completion/sampling.h"
#include "completion/server_message.h"
#include "completion/upstream_unreachable.h"
#include "platform/console.h"
#include "platform/secrets.h"

namespace lumeno::completion {

using platform::consoleLog;

platform::Error noChoicesError() {
  return {"", -1, "No choices in response"};
}
platform::Error invalidResponseError() {
  return {"", -1, "Invalid response"};
}
platform::Error invalidTextError() {
  return {"json", 316, "The text could not be sent: it is not valid UTF-8."};
}
platform::Error streamCutError() {
  return {"", -1, "The answer stopped before its end."};
}

namespace detail {

// A streamed generation across its attempts: whether its caller has stopped it, whether any piece
// has been handed over, and the request in flight, so that stop() can end it.
struct StreamState {
  NetworkManager::PieceHandler onPiece;

  bool isStopped() const {
    std::lock_guard lock(mutex);
    return isStopped_;
  }
  bool hasHandedOver() const {
    std::lock_guard lock(mutex);
    return hasHandedOver_;
  }
  // False once stopped: the piece is dropped and the transfer should end.
  bool handOver(std::size_t choice, std::string_view text) {
    {
      std::lock_guard lock(mutex);
      if (isStopped_) return false;
      hasHandedOver_ = true;
    }
    onPiece(choice, text);
    return true;
  }
  void setRequest(net::HttpClient& httpClient, net::HttpRequestId id) {
    std::lock_guard lock(mutex);
    client = &httpClient;
    request = id;
    if (isStopped_) client->cancel(request);
  }
  void stop() {
    std::lock_guard lock(mutex);
    if (std::exchange(isStopped_, true)) return;
    if (client) client->cancel(request);
  }

 private:
  mutable std::mutex mutex;
  bool isStopped_ = false;
  bool hasHandedOver_ = false;
  net::HttpClient* client = nullptr;
  net::HttpRequestId request = 0;
};

}  // namespace detail

void CompletionStream::stop() const {
  if (state_) state_->stop();
}

NetworkManager::NetworkManager(net::HttpClient& client, std::string proxyBase)
    : client_(client), proxyBase_(std::move(proxyBase)) {}

NetworkManager& NetworkManager::shared() {
  // Never destroyed: HTTP answers that arrive while the process exits still find it.
  static NetworkManager* const instance = [] {
    auto* manager = new NetworkManager(net::HttpClient::shared());
    if (const char* configured = std::getenv("LUMENO_PROXY_URL")) {
      if (auto base = net::serverBase(configured)) manager->setProxyBase(*base);
    }
    return manager;
  }();
  return *instance;
}

void NetworkManager::setProxyBase(std::string base) {
  std::lock_guard lock(mutex_);
  proxyBase_ = std::move(base);
}

std::string NetworkManager::proxyBase() const {
  std::lock_guard lock(mutex_);
  return proxyBase_;
}

std::string NetworkManager::endpoint() const {
  return proxyBase() + std::string(kProxyPath);
}

void NetworkManager::setTimeouts(std::chrono::milliseconds stall, std::chrono::milliseconds whole) {
  std::lock_guard lock(mutex_);
  stallTimeout_ = stall;
  timeout_ = whole;
}

void NetworkManager::fetchCompletion(std::string prompt, catalogue::ConversationOpenerType kind,
                                     int attemptsLeft, Completion completion) {
  fetchCompletions(std::move(prompt), kind, attemptsLeft, 1,
                   [completion = std::move(completion)](platform::Result<Choices> choices) mutable {
                     if (!choices) return completion(std::unexpected(std::move(choices.error())));
                     completion(std::move(choices->front()));
                   });
}

void NetworkManager::fetchCompletions(std::string prompt, catalogue::ConversationOpenerType kind,
                                      int attemptsLeft, int choiceCount,
                                      ChoicesCompletion completion) {
  send(newAttempt(std::move(prompt), kind, attemptsLeft, std::move(completion), choiceCount));
}

NetworkManager::Attempt NetworkManager::newAttempt(
    std::string prompt, catalogue::ConversationOpenerType kind, int attemptsLeft,
    ChoicesCompletion completion, int choiceCount,
    std::shared_ptr<detail::StreamState> stream) const {
  std::lock_guard lock(mutex_);
  return Attempt{std::move(prompt), kind,    attemptsLeft, std::move(completion), choiceCount,
                 std::move(stream), backEnd_};
}

CompletionStream NetworkManager::streamCompletions(std::string prompt,
                                                   catalogue::ConversationOpenerType kind,
                                                   int attemptsLeft, int choiceCount,
                                                   PieceHandler onPiece,
                                                   ChoicesCompletion completion) {
  auto stream = std::make_shared<detail::StreamState>();
  stream->onPiece = std::move(onPiece);
  send(newAttempt(std::move(prompt), kind, attemptsLeft, std::move(completion), choiceCount,
                  stream));
  return CompletionStream(std::move(stream));
}

// What one streamed attempt has read so far; shared by the piece handler and the final callback,
// both on the HTTP worker thread.
struct NetworkManager::StreamedAttempt {
  explicit StreamedAttempt(int choiceCount) : reader(static_cast<std::size_t>(choiceCount)) {}

  // Hands over what each choice may show of `pieces`: a key that an upstream echoes shows no piece
  // of itself, however the stream cuts it. False once the caller has stopped the stream.
  bool handOver(detail::StreamState& stream, const std::vector<ChatStreamReader::Piece>& pieces) {
    for (const auto& [choice, text] : pieces) {
      if (masks.size() <= choice) {
        masks.resize(choice + 1);
        shown.resize(choice + 1);
      }
      std::string visible = masks[choice].add(text);
      if (visible.empty()) continue;
      shown[choice] += visible;
      if (!stream.handOver(choice, visible)) return false;
    }
    return true;
  }
  // The end of each choice that was held back, handed over; then every choice's text as shown.
  Choices finish(detail::StreamState& stream) {
    for (std::size_t choice = 0; choice < masks.size(); ++choice) {
      std::string rest = masks[choice].finish();
      if (rest.empty()) continue;
      shown[choice] += rest;
      stream.handOver(choice, rest);
    }
    return shown;
  }

  ChatStreamReader reader;
  bool hasHead = false;
  bool isEventStream = false;
  std::string body;  // a whole JSON answer, from a server that does not stream
  std::optional<platform::Error> failure;
  std::vector<platform::SecretMaskingStream> masks;  // by choice
  Choices shown;                                     // by choice: what was handed over
};

void NetworkManager::send(Attempt attempt) {
  if (attempt.stream && attempt.stream->isStopped()) {
    attempt.completion(std::unexpected(net::requestCancelledError()));
    return;
  }
  const catalogue::ConversationOpenerType kind = attempt.kind;
  net::HttpRequest request;
  request.url = endpoint();
  const SamplingParameters sampling = samplingFor(kind);
  // The trailing line break is part of the line: an empty line follows it.
  consoleLog("params for " + std::string(catalogue::name(kind)) + " are temp: " +
             shortestText(sampling.temperature) + ", top_p: " + shortestText(sampling.topP) + "\n");
  {
    std::lock_guard lock(mutex_);
    request.timeout = timeout_;
    request.stallTimeout = stallTimeout_;
  }
  request.maxResponseBytes = kMaxAnswerBytes;
  request.method = "POST";
  request.headers.add("Content-Type", "application/json");

  const nlohmann::json body =
      completionRequestBody(attempt.prompt, kind, attempt.choiceCount, attempt.stream != nullptr);
  consoleLog("[model-gpt] current = " +
             body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  try {
    request.body = body.dump();  // strict: a prompt that is not valid UTF-8 stops here
  } catch (const nlohmann::json::exception&) {
    // The only thing the writer refuses in this body is text that is not UTF-8.
    attempt.completion(std::unexpected(invalidTextError()));
    return;
  }

  platform::RunLoop* loop = platform::RunLoop::current();
  platform::TaskPoster mainLoop = loop ? loop->poster() : platform::TaskPoster();
  // Keeps a virtual-time loop from jumping its clock while the answer is on its way.
  auto work = loop ? loop->beginExternalWork() : platform::RunLoop::ExternalWork();
  if (!attempt.stream) {
    client_.start(std::move(request), [this, attempt = std::move(attempt), mainLoop,
                                       work = std::move(work)](net::HttpReply reply) mutable {
      handleCompletionResponse(std::move(reply), std::move(attempt), mainLoop);
    });
    return;
  }

  auto streamed = std::make_shared<StreamedAttempt>(attempt.choiceCount);
  std::shared_ptr<detail::StreamState> stream = attempt.stream;
  request.onBodyPiece = [streamed, stream](const net::HttpResponse& head, std::string_view piece) {
    if (!streamed->hasHead) {
      streamed->hasHead = true;
      streamed->isEventStream = isEventStream(head.headers.value("Content-Type").value_or(""));
    }
    if (!streamed->isEventStream) {
      streamed->body.append(piece);
      return true;
    }
    auto pieces = streamed->reader.read(piece);
    if (!pieces) {
      streamed->failure = pieces.error();
      return false;
    }
    if (!streamed->handOver(*stream, *pieces)) return false;
    // The server may keep the connection open after its last event.
    return !streamed->reader.isDone() && !stream->isStopped();
  };
  const net::HttpRequestId id =
      client_.start(std::move(request), [this, attempt = std::move(attempt), streamed, mainLoop,
                                         work = std::move(work)](net::HttpReply reply) mutable {
        handleStreamedResponse(std::move(reply), *streamed, std::move(attempt), mainLoop);
      });
  stream->setRequest(client_, id);
}

void NetworkManager::handleStreamedResponse(net::HttpReply reply, StreamedAttempt& streamed,
                                            Attempt attempt, platform::TaskPoster mainLoop) {
  if (attempt.stream->isStopped()) {
    attempt.completion(std::unexpected(net::requestCancelledError()));
    return;
  }
  if (!streamed.isEventStream) {
    if (!reply.error) reply.body = std::move(streamed.body);
    handleCompletionResponse(std::move(reply), std::move(attempt), mainLoop);
    return;
  }
  // An answer that has begun to show ends with what was held back of it; one that has not may be
  // tried again from its start.
  const bool hasShown = attempt.stream->hasHandedOver();
  Choices texts =
      hasShown || streamed.reader.isDone() ? streamed.finish(*attempt.stream) : Choices();
  if (streamed.failure) {
    decodingFailed(std::move(*streamed.failure), std::move(attempt), mainLoop);
    return;
  }
  if (streamed.reader.isDone()) {
    if (!streamed.reader.hasChoices()) {
      consoleLog("[error] No chat choices available in the response data");
      attempt.completion(std::unexpected(noChoicesError()));
      return;
    }
    noteAnswer(streamed.reader.model());
    texts.resize(std::max<std::size_t>(streamed.reader.texts().size(), 1));
    attempt.completion(std::move(texts));
    return;
  }
  networkFailed(reply.error ? std::move(*reply.error) : streamCutError(), std::move(attempt),
                mainLoop);
}

bool NetworkManager::canRetry(const Attempt& attempt, const platform::TaskPoster& mainLoop) {
  // A retry needs the caller's loop, and must not write a second answer after part of one.
  return attempt.attemptsLeft > 0 && mainLoop.isValid() &&
         !(attempt.stream && attempt.stream->hasHandedOver());
}

void NetworkManager::networkFailed(platform::Error error, Attempt attempt,
                                   const platform::TaskPoster& mainLoop) {
  if (!canRetry(attempt, mainLoop)) {
    consoleLog("[error] Network error occurred: " + error.description);
    if (error != net::requestCancelledError()) noteFailure(attempt, 0, error.description);
    attempt.completion(std::unexpected(std::move(error)));
    return;
  }
  consoleLog("Retrying due to network error... attempts remaining: " +
             std::to_string(attempt.attemptsLeft));
  retryLater(std::move(attempt), mainLoop);
}

void NetworkManager::decodingFailed(platform::Error error, Attempt attempt,
                                    const platform::TaskPoster& mainLoop, int status,
                                    std::string serverWords, bool isUpstreamUnreachable) {
  consoleLog("[error] JSON parsing failed. The response might be invalid or corrupted.");
  if (!canRetry(attempt, mainLoop)) {
    consoleLog("[error] JSON parsing error: " + error.description);
    noteFailure(attempt, status, serverWords.empty() ? error.description : std::move(serverWords),
                isUpstreamUnreachable);
    attempt.completion(std::unexpected(std::move(error)));
    return;
  }
  consoleLog("Retrying due to JSON parsing error... attempts remaining: " +
             std::to_string(attempt.attemptsLeft));
  retryLater(std::move(attempt), mainLoop);
}

void NetworkManager::handleCompletionResponse(net::HttpReply reply, Attempt attempt,
                                              platform::TaskPoster mainLoop) {
  if (reply.error) return networkFailed(std::move(*reply.error), std::move(attempt), mainLoop);

  if (!reply.body || !reply.response) {
    consoleLog("[error] Unable to process response. The response might be missing or invalid.");
    attempt.completion(std::unexpected(invalidResponseError()));
    return;
  }

  // The status code is not examined: whatever decodes as a completion counts.
  auto decoded = decodeChatGPTResponse(*reply.body);
  if (!decoded) {
    // An error status says more in the server's words than in the decoder's.
    const int status = reply.response->status;
    if (auto why = upstreamUnreachableCause(*reply.body)) {
      return decodingFailed(std::move(decoded.error()), std::move(attempt), mainLoop, status,
                            std::move(*why), true);
    }
    return decodingFailed(std::move(decoded.error()), std::move(attempt), mainLoop, status,
                          status >= 200 && status <= 299 ? "" : serverMessage(*reply.body));
  }

  if (decoded->choices.empty()) {
    consoleLog("[error] No chat choices available in the response data");
    attempt.completion(std::unexpected(noChoicesError()));
    return;
  }
  noteAnswer(std::move(decoded->model));
  // Only the choices asked for: a server that sends thousands more costs nothing further.
  const std::size_t kept =
      std::min(decoded->choices.size(), static_cast<std::size_t>(std::max(attempt.choiceCount, 1)));
  Choices texts;
  for (std::size_t i = 0; i < kept; ++i)
    texts.push_back(platform::maskSecrets(std::move(decoded->choices[i].message.content)));
  attempt.completion(std::move(texts));
}

NetworkManager::AnswerSource NetworkManager::lastAnswer() const {
  std::lock_guard lock(mutex_);
  return lastAnswer_;
}

void NetworkManager::noteAnswer(std::string model) {
  std::lock_guard lock(mutex_);
  lastAnswer_.model = std::move(model);
  ++lastAnswer_.answerCount;
  lastFailure_.isFailing = false;
}

NetworkManager::FailureSource NetworkManager::lastFailure() const {
  std::lock_guard lock(mutex_);
  return lastFailure_;
}

void NetworkManager::forgetFailing() {
  std::lock_guard lock(mutex_);
  lastFailure_.isFailing = false;
  ++backEnd_;
}

void NetworkManager::noteFailure(const Attempt& attempt, int status, std::string message,
                                 bool isUpstreamUnreachable) {
  std::lock_guard lock(mutex_);
  // The back end it was sent to is no longer the one chosen: its failure says nothing of this one.
  if (attempt.backEnd != backEnd_) return;
  lastFailure_.status = status;
  lastFailure_.message = std::move(message);
  lastFailure_.isUpstreamUnreachable = isUpstreamUnreachable;
  ++lastFailure_.failureCount;
  lastFailure_.isFailing = true;
}

void NetworkManager::retryLater(Attempt attempt, const platform::TaskPoster& mainLoop) {
  mainLoop.post([this, attempt = std::move(attempt)]() mutable {
    platform::RunLoop::current()
        ->postDelayed(kCompletionRetryDelay,
                      [this, attempt = std::move(attempt)]() mutable {
                        --attempt.attemptsLeft;
                        send(std::move(attempt));
                      })
        .detach();
  });
}

}  // namespace lumeno::completion
