/*
 * Builds and recognizes the proxy's error for an unreachable upstream. upstreamUnreachableCause
 * accepts a body only when its error code matches, then undoes the sentence that
 * upstreamUnreachableMessage puts in front.
 */
#include "completion/upstream_unreachable.h"

#include <nlohmann/json.hpp>

#include "platform/bounded_json.h"

namespace lumeno::completion {

namespace {

constexpr std::string_view kSentence = "The upstream server could not be reached: ";

}  // namespace

std::string upstreamUnreachableMessage(std::string_view why) {
  return std::string(kSentence) + std::string(why);
}

std::optional<std::string> upstreamUnreachableCause(std::string_view body) {
  const auto answer = platform::parseBoundedJson(body);
  if (!answer || !answer->is_object()) return std::nullopt;
  const auto error = answer->find("error");
  if (error == answer->end() || !error->is_object()) return std::nullopt;
  const auto code = error->find("code");
  if (code == error->end() || !code->is_string() ||
      code->get_ref<const std::string&>() != kUpstreamUnreachableCode)
    return std::nullopt;
  const auto message = error->find("message");
  // Only the code decides what kind of answer this is. A missing or non-text message still gives
  // an empty cause, not nullopt.
  if (message == error->end() || !message->is_string()) return std::string();
  std::string words = message->get<std::string>();
  // Removing the prefix makes a round trip through upstreamUnreachableMessage give back the
  // transport's words unchanged.
  if (words.starts_with(kSentence)) words.erase(0, kSentence.size());
  return words;
}

}  // namespace lumeno::completion
