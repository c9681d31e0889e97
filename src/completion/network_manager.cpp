#include "completion/network_manager.h"

#include <cstdlib>

#include "completion/chat_gpt_response.h"
#include "completion/completion_request.h"
#include "completion/sampling.h"
#include "platform/console.h"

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

NetworkManager::NetworkManager(platform::HttpClient& client, std::string proxyBase)
    : client_(client), proxyBase_(std::move(proxyBase)) {}

NetworkManager& NetworkManager::shared() {
  // Never destroyed: HTTP answers that arrive while the process exits still find it.
  static NetworkManager* const instance = [] {
    auto* manager = new NetworkManager(platform::HttpClient::shared());
    if (const char* configured = std::getenv("LUMENO_PROXY_URL")) {
      if (auto base = platform::serverBase(configured)) manager->setProxyBase(*base);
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

void NetworkManager::setTimeout(std::chrono::milliseconds timeout) {
  std::lock_guard lock(mutex_);
  timeout_ = timeout;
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
  platform::HttpRequest request;
  request.url = endpoint();
  const SamplingParameters sampling = samplingFor(kind);
  // The trailing line break is part of the line: an empty line follows it.
  consoleLog("params for " + std::string(catalogue::name(kind)) + " are temp: " +
             shortestText(sampling.temperature) + ", top_p: " + shortestText(sampling.topP) + "\n");
  {
    std::lock_guard lock(mutex_);
    request.timeout = timeout_;
  }
  request.method = "POST";
  request.headers.add("Content-Type", "application/json");

  const nlohmann::json body = completionRequestBody(prompt, kind, choiceCount);
  consoleLog("[model-gpt] current = " +
             body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  try {
    request.body = body.dump();  // strict: a prompt that is not valid UTF-8 stops here
  } catch (const nlohmann::json::exception&) {
    // The only thing the writer refuses in this body is text that is not UTF-8.
    completion(std::unexpected(invalidTextError()));
    return;
  }

  platform::RunLoop* loop = platform::RunLoop::current();
  platform::TaskPoster mainLoop = loop ? loop->poster() : platform::TaskPoster();
  // Keeps a virtual-time loop from jumping its clock while the answer is on its way.
  auto work = loop ? loop->beginExternalWork() : platform::RunLoop::ExternalWork();
  client_.start(
      std::move(request),
      [this,
       attempt = Attempt{std::move(prompt), kind, attemptsLeft, std::move(completion), choiceCount},
       mainLoop, work = std::move(work)](platform::HttpReply reply) mutable {
        handleCompletionResponse(std::move(reply), std::move(attempt), mainLoop);
      });
}

void NetworkManager::handleCompletionResponse(platform::HttpReply reply, Attempt attempt,
                                              platform::TaskPoster mainLoop) {
  // A retry needs the caller's loop; without it the failure is final.
  const bool canRetry = attempt.attemptsLeft > 0 && mainLoop.isValid();

  if (reply.error) {
    if (!canRetry) {
      consoleLog("[error] Network error occurred: " + reply.error->description);
      attempt.completion(std::unexpected(*reply.error));
      return;
    }
    consoleLog("Retrying due to network error... attempts remaining: " +
               std::to_string(attempt.attemptsLeft));
    retryLater(std::move(attempt), mainLoop);
    return;
  }

  if (!reply.body || !reply.response) {
    consoleLog("[error] Unable to process response. The response might be missing or invalid.");
    attempt.completion(std::unexpected(invalidResponseError()));
    return;
  }

  // The status code is not examined: whatever decodes as a completion counts.
  auto decoded = decodeChatGPTResponse(*reply.body);
  if (!decoded) {
    consoleLog("[error] JSON parsing failed. The response might be invalid or corrupted.");
    if (!canRetry) {
      consoleLog("[error] JSON parsing error: " + decoded.error().description);
      attempt.completion(std::unexpected(decoded.error()));
      return;
    }
    consoleLog("Retrying due to JSON parsing error... attempts remaining: " +
               std::to_string(attempt.attemptsLeft));
    retryLater(std::move(attempt), mainLoop);
    return;
  }

  if (decoded->choices.empty()) {
    consoleLog("[error] No chat choices available in the response data");
    attempt.completion(std::unexpected(noChoicesError()));
    return;
  }
  Choices texts;
  for (auto& choice : decoded->choices) texts.push_back(std::move(choice.message.content));
  attempt.completion(std::move(texts));
}

void NetworkManager::retryLater(Attempt attempt, const platform::TaskPoster& mainLoop) {
  mainLoop.post([this, attempt = std::move(attempt)]() mutable {
    platform::RunLoop::current()
        ->postDelayed(kCompletionRetryDelay,
                      [this, attempt = std::move(attempt)]() mutable {
                        fetchCompletions(std::move(attempt.prompt), attempt.kind,
                                         attempt.attemptsLeft - 1, attempt.choiceCount,
                                         std::move(attempt.completion));
                      })
        .detach();
  });
}

}  // namespace lumeno::completion
