/*
 * Maps the recorded last failure to one readable sentence. The transport failure (status 0) and
 * the proxy's upstream report are checked before any HTTP status, and then specific statuses are
 * checked before broad ranges.
 */
#include "sim/failure_sentence.h"

namespace lumeno::sim {

std::string failureSentence(const LastFailure& failure) {
  const int code = failure.status;
  if (code == 0) return "The completion proxy could not be reached (" + failure.message + ")";
  // The proxy answered, with a 502 of its own: the AI server behind it is down or elsewhere.
  if (failure.isUpstreamUnreachable) {
    return "The AI server could not be reached (" + failure.message + ")";
  }
  // This branch covers a success status whose body was still recorded as a failure.
  if (code >= 200 && code <= 299) {
    return "The AI server's answer is not a chat completion (" + failure.message + ")";
  }
  const std::string http = "(HTTP " + std::to_string(code) + ": " + failure.message + ")";
  if (code == 401) return "The AI server refused the key " + http;
  if (code == 403) return "The AI server refused access with this key " + http;
  if (code == 404) return "The AI server does not know this model or address " + http;
  if (code == 429) return "The AI server is limiting requests " + http;
  // For example, 503 gives "The AI server failed (HTTP 503: …)". Any status not matched above,
  // such as 400 or a 3xx, reaches the generic refusal.
  if (code >= 500) return "The AI server failed " + http;
  return "The AI server refused the request " + http;
}

}  // namespace lumeno::sim
