/*
 * Turns a failed generation into one sentence. An unreachable upstream is reported first, with the
 * transport's message when there is one. Otherwise the status picks the cause and most cases
 * append "(HTTP n).", so 404 gives "…model or address (HTTP 404)."
 */
#include "menu/failure_cause.h"

namespace lumeno::menu {

std::string failureCause(const completion::NetworkManager::FailureSource& failure) {
  const int status = failure.status;
  if (failure.isUpstreamUnreachable) {
    return failure.message.empty()
               ? "The AI server could not be reached."
               : "The AI server could not be reached (" + failure.message + ").";
  }
  const std::string http = "(HTTP " + std::to_string(status) + ").";
  if (status == 0) return "The completion proxy could not be reached.";
  // A 2xx status means an answer arrived but could not be read as a chat completion.
  if (status >= 200 && status <= 299) return "The AI server's answer is not a chat completion.";
  if (status == 401) return "The AI server refused the key " + http;
  if (status == 403) return "The AI server refused access with this key " + http;
  if (status == 404) return "The AI server does not know this model or address " + http;
  if (status == 429) return "The AI server is limiting requests " + http;
  if (status >= 500 && status <= 599) return "The AI server failed " + http;
  return "The AI server refused the request " + http;
}

}  // namespace lumeno::menu
