/*
 * Runs a single round trip through the completion proxy and reduces its reply to the first
 * choice's text or a BackEndCheck error. checkBackEnd builds the request and hands the reply to
 * outcome, which classifies it. The key is then masked in whatever text goes back to the caller.
 */
#include "proxy/back_end_check.h"

#include <nlohmann/json.hpp>

#include "completion/chat_gpt_response.h"
#include "completion/network_manager.h"
#include "completion/server_message.h"
#include "completion/upstream_unreachable.h"
#include "platform/secrets.h"
#include "proxy/upstream.h"

namespace lumeno::proxy {

namespace {

using nlohmann::json;

constexpr std::string_view kDomain = "BackEndCheck";

platform::Result<std::string> failure(BackEndCheckError code, std::string description) {
  return platform::fail(std::string(kDomain), static_cast<std::int64_t>(code),
                        std::move(description));
}

platform::Result<std::string> outcome(const net::HttpReply& reply) {
  // A transport error, or a reply without a response or a body, counts as unreachable before
  // anything else is read.
  if (reply.error || !reply.response || !reply.body) {
    return failure(BackEndCheckError::unreachable,
                   "The completion proxy could not be reached: " +
                       (reply.error ? reply.error->description : std::string("no answer")));
  }
  const int status = reply.response->status;
  // Checked before the status, so a proxy error saying the AI server could not be reached is
  // reported as unreachable rather than as httpStatus.
  if (auto why = completion::upstreamUnreachableCause(*reply.body)) {
    return failure(BackEndCheckError::unreachable, "The AI server could not be reached: " + *why);
  }
  if (status < 200 || status > 299) {
    return failure(BackEndCheckError::httpStatus, "HTTP " + std::to_string(status) + ": " +
                                                      completion::serverMessage(*reply.body));
  }
  auto decoded = completion::decodeChatGPTResponse(*reply.body);
  if (!decoded) {
    return failure(
        BackEndCheckError::notACompletion,
        "The server answered, but not with a chat completion: " + decoded.error().description);
  }
  // A decoded completion with no choices has no text to return, so it counts as not a completion.
  if (decoded->choices.empty()) {
    return failure(BackEndCheckError::notACompletion, "The server answered without a choice.");
  }
  return decoded->choices.front().message.content;
}

}  // namespace

void checkBackEnd(net::HttpClient& client, const std::string& proxyBase, std::string keyToHide,
                  std::move_only_function<void(platform::Result<std::string>)> done) {
  // max_tokens 60 keeps the reply to a short line.
  const json body = {{"model", kDefaultUpstreamModel},
                     {"messages", {{{"role", "user"}, {"content", kBackEndCheckPrompt}}}},
                     {"max_tokens", 60}};
  net::HttpRequest request;
  request.url = proxyBase + std::string(completion::kProxyPath);
  request.method = "POST";
  request.headers.add("Content-Type", "application/json");
  request.body = body.dump();
  request.timeout = kBackEndCheckTimeout;
  client.start(std::move(request), [done = std::move(done),
                                    key = std::move(keyToHide)](net::HttpReply reply) mutable {
    auto result = outcome(reply);
    if (result) {
      // Both the text and an error's description are masked, since either may quote what the
      // server said.
      done(platform::maskSecret(*std::move(result), key));
    } else {
      result.error().description = platform::maskSecret(std::move(result.error().description), key);
      done(std::move(result));
    }
  });
}

}  // namespace lumeno::proxy
