#pragma once
// The completion client: sends a prompt to the product's chat-completions proxy and hands the
// first choice's text, or an error, to a callback. Failed attempts (transport errors and answers
// that do not decode) are retried on the caller's run loop 0.3 s later while attempts are left.

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "catalogue/conversation_opener_type.h"
#include "platform/error.h"
#include "platform/http_client.h"
#include "platform/run_loop.h"

namespace lumeno::completion {

// The proxy's fixed path on its server.
inline constexpr std::string_view kProxyPath = "/composer/lumproxy.php";
inline constexpr auto kCompletionRetryDelay = std::chrono::milliseconds(300);
inline constexpr auto kCompletionTimeout = std::chrono::seconds(60);

class NetworkManager {
 public:
  // Success with the answer text, or one of: the HTTP client's transport error, the decoder's
  // error, noChoicesError(), invalidResponseError(), or invalidTextError().
  using Completion = std::move_only_function<void(platform::Result<std::string>)>;
  // Success with the text of every choice, in the answer's order (at least one), or a failure as
  // above.
  using Choices = std::vector<std::string>;
  using ChoicesCompletion = std::move_only_function<void(platform::Result<Choices>)>;

  // One generation's request, as carried from attempt to attempt.
  struct Attempt {
    std::string prompt;
    catalogue::ConversationOpenerType kind;
    int attemptsLeft;
    ChoicesCompletion completion;
    int choiceCount = 1;  // more than 1: the body asks for that many choices ("n")
  };

  // Without a proxy base, requests fail like an unreachable server until setProxyBase is called.
  explicit NetworkManager(platform::HttpClient& client, std::string proxyBase = "");

  // The process's instance, created on first use (once, even from several threads at once) and
  // kept until the process ends. Its proxy base is LUMENO_PROXY_URL when that is set and valid.
  static NetworkManager& shared();

  // "https://host[:port]" (or plain http to a loopback host); the proxy path is appended.
  void setProxyBase(std::string base);
  std::string proxyBase() const;
  std::string endpoint() const;
  // How long one attempt may take in all; 60 s unless a test wants less.
  void setTimeout(std::chrono::milliseconds timeout);

  // Call on a thread with a RunLoop (the main thread): retries are scheduled there, and the loop
  // waits for the HTTP answers even in virtual time. `completion` runs once, on the HTTP worker
  // thread (or at once on this thread if the body cannot be written). Without a run loop, a
  // failure that would be retried is reported instead.
  void fetchCompletion(std::string prompt, catalogue::ConversationOpenerType kind, int attemptsLeft,
                       Completion completion);
  // The same request asking for `choiceCount` choices when that is more than 1; a server may
  // still answer with fewer. With 1 the request is fetchCompletion's, byte for byte.
  void fetchCompletions(std::string prompt, catalogue::ConversationOpenerType kind,
                        int attemptsLeft, int choiceCount, ChoicesCompletion completion);

  // What one attempt's answer means: success, failure, or a retry posted to `mainLoop`.
  void handleCompletionResponse(platform::HttpReply reply, Attempt attempt,
                                platform::TaskPoster mainLoop);

 private:
  void retryLater(Attempt attempt, const platform::TaskPoster& mainLoop);

  platform::HttpClient& client_;
  mutable std::mutex mutex_;  // the settings below may be changed while requests run
  std::string proxyBase_;
  std::chrono::milliseconds timeout_ = kCompletionTimeout;
};

// The failures made here rather than passed through.
platform::Error noChoicesError();
platform::Error invalidResponseError();
// A prompt that is not valid UTF-8 cannot be written as JSON: nothing is sent.
platform::Error invalidTextError();

}  // namespace lumeno::completion
