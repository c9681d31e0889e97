#pragma once
// The completion client: sends a prompt to the product's chat-completions proxy and hands the
// first choice's text, or an error, to a callback. Failed attempts (transport errors and answers
// that do not decode) are retried on the caller's run loop 0.3 s later while attempts are left.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/conversation_opener_type.h"
#include "net/http_client.h"
#include "platform/error.h"
#include "platform/run_loop.h"

namespace lumeno::completion {

// The proxy's fixed path on its server.
inline constexpr std::string_view kProxyPath = "/composer/lumproxy.php";
inline constexpr auto kCompletionRetryDelay = std::chrono::milliseconds(300);
// An attempt ends once nothing of its answer has arrived for this long (a whole answer comes at
// once, a streamed one word by word)...
inline constexpr auto kCompletionStallTimeout = std::chrono::seconds(60);
// ...or, however steadily it arrives, once it has taken this long in all (a slow local model that
// writes a word a second).
inline constexpr auto kCompletionTimeout = std::chrono::minutes(10);
// Far more than the 2048 tokens of a few choices take; a longer answer fails like a lost one.
inline constexpr std::size_t kMaxAnswerBytes = 4 * 1024 * 1024;

namespace detail {
struct StreamState;
}

// A streamed generation, for its caller to stop. Copies share it; an empty one stops nothing.
class CompletionStream {
 public:
  CompletionStream() = default;
  explicit CompletionStream(std::shared_ptr<detail::StreamState> state)
      : state_(std::move(state)) {}
  // Ends the request (or the pause before a retry): no more pieces are handed over, and the
  // completion gets net::requestCancelledError(). Any thread; later calls do nothing.
  void stop() const;

 private:
  std::shared_ptr<detail::StreamState> state_;
};

class NetworkManager {
 public:
  // Success with the answer text, or one of: the HTTP client's transport error, the decoder's
  // error, noChoicesError(), invalidResponseError(), or invalidTextError().
  using Completion = std::move_only_function<void(platform::Result<std::string>)>;
  // Success with the text of every choice, in the answer's order (at least one), or a failure as
  // above.
  using Choices = std::vector<std::string>;
  using ChoicesCompletion = std::move_only_function<void(platform::Result<Choices>)>;

  // New text of choice `choice` (0 is the first), called on the HTTP worker thread as it arrives.
  using PieceHandler = std::function<void(std::size_t choice, std::string_view text)>;

  // One generation's request, as carried from attempt to attempt.
  struct Attempt {
    std::string prompt;
    catalogue::ConversationOpenerType kind;
    int attemptsLeft;
    ChoicesCompletion completion;
    int choiceCount = 1;  // more than 1: the body asks for that many choices ("n")
    std::shared_ptr<detail::StreamState> stream = nullptr;  // set: the answer comes streamed
    // Which back end the generation was sent to: forgetFailing() moves on to the next one.
    std::uint64_t backEnd = 0;
  };

  // Without a proxy base, requests fail like an unreachable server until setProxyBase is called.
  explicit NetworkManager(net::HttpClient& client, std::string proxyBase = "");

  // The process's instance, created on first use (once, even from several threads at once) and
  // kept until the process ends. Its proxy base is LUMENO_PROXY_URL when that is set and valid.
  static NetworkManager& shared();

  // "https://host[:port]" (or plain http to a loopback host); the proxy path is appended.
  void setProxyBase(std::string base);
  std::string proxyBase() const;
  std::string endpoint() const;
  // How long one attempt may go without a byte of its answer arriving, and how long it may take
  // in all (kCompletionStallTimeout, kCompletionTimeout unless a test wants less).
  void setTimeouts(std::chrono::milliseconds stall,
                   std::chrono::milliseconds whole = kCompletionTimeout);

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

  // The same request with "stream": true. `onPiece` gets the text as the server writes it, then
  // `completion` gets every choice's whole text, or a failure; pieces already handed over stay
  // the caller's. Failures are retried as fetchCompletions retries them only while no piece has
  // been handed over. A server that answers with one JSON body instead is read as
  // fetchCompletions reads it, without pieces.
  CompletionStream streamCompletions(std::string prompt, catalogue::ConversationOpenerType kind,
                                     int attemptsLeft, int choiceCount, PieceHandler onPiece,
                                     ChoicesCompletion completion);

  // Who wrote the answers that came in: the model the last one names (empty when it names none)
  // and how many have come in, so that two answers by one model can be told apart.
  struct AnswerSource {
    std::string model;
    std::uint64_t answerCount = 0;
    bool operator==(const AnswerSource&) const = default;
  };
  AnswerSource lastAnswer() const;

  // Why generations fail, for a line that names the cause: the last failed generation's last
  // attempt, while no answer has come in since.
  struct FailureSource {
    // The HTTP status of the answer that did not decode; 0 when none came (the proxy could not be
    // reached, or the answer was cut short).
    int status = 0;
    // The server's own words (serverMessage), or the transport's error.
    std::string message;
    std::uint64_t failureCount = 0;  // every failed generation so far
    bool isFailing = false;          // no answer has come in since the last failure
    // The proxy answered (`status` is its 502) but could not reach the AI server behind it;
    // `message` is then the transport's words ("Failed to connect to … port …").
    bool isUpstreamUnreachable = false;
    bool operator==(const FailureSource&) const = default;
  };
  FailureSource lastFailure() const;
  // Another back end was chosen: the last failure says nothing about it, so it is no longer
  // failing (the count and the cause stay, for the lines already written about them). A
  // generation sent to the one before that fails later is not told as a failure either.
  void forgetFailing();

  // What one attempt's answer means: success, failure, or a retry posted to `mainLoop`.
  void handleCompletionResponse(net::HttpReply reply, Attempt attempt,
                                platform::TaskPoster mainLoop);

 private:
  struct StreamedAttempt;
  void send(Attempt attempt);
  void handleStreamedResponse(net::HttpReply reply, StreamedAttempt& streamed, Attempt attempt,
                              platform::TaskPoster mainLoop);
  void networkFailed(platform::Error error, Attempt attempt, const platform::TaskPoster& mainLoop);
  // `status` and `serverWords`: the answer that did not decode, for lastFailure();
  // `isUpstreamUnreachable`: it was the proxy's, saying it could not reach the AI server.
  void decodingFailed(platform::Error error, Attempt attempt, const platform::TaskPoster& mainLoop,
                      int status = 200, std::string serverWords = "",
                      bool isUpstreamUnreachable = false);
  void noteAnswer(std::string model);
  void noteFailure(const Attempt& attempt, int status, std::string message,
                   bool isUpstreamUnreachable = false);
  Attempt newAttempt(std::string prompt, catalogue::ConversationOpenerType kind, int attemptsLeft,
                     ChoicesCompletion completion, int choiceCount,
                     std::shared_ptr<detail::StreamState> stream = nullptr) const;
  static bool canRetry(const Attempt& attempt, const platform::TaskPoster& mainLoop);
  void retryLater(Attempt attempt, const platform::TaskPoster& mainLoop);

  net::HttpClient& client_;
  mutable std::mutex mutex_;  // the settings below may be changed while requests run
  std::string proxyBase_;
  std::chrono::milliseconds stallTimeout_ = kCompletionStallTimeout;
  std::chrono::milliseconds timeout_ = kCompletionTimeout;
  AnswerSource lastAnswer_;
  FailureSource lastFailure_;
  std::uint64_t backEnd_ = 0;  // how many times another back end was chosen
};

// The failures made here rather than passed through.
platform::Error noChoicesError();
platform::Error invalidResponseError();
// A prompt that is not valid UTF-8 cannot be written as JSON: nothing is sent.
platform::Error invalidTextError();
// An event stream that ended without its "[DONE]": reported like a lost connection.
platform::Error streamCutError();

}  // namespace lumeno::completion
