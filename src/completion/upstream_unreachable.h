#pragma once
// How the completion proxy tells its client that the AI server behind it could not be reached (a
// refused connection, a name that does not resolve, no answer in time): a 502 whose error carries
// this code, so that the client names that cause instead of the proxy's status.

#include <optional>
#include <string>
#include <string_view>

namespace lumeno::completion {

inline constexpr std::string_view kUpstreamUnreachableCode = "upstream_unreachable";

// The error message of such an answer: a sentence, then the transport's words.
std::string upstreamUnreachableMessage(std::string_view why);

// The transport's words of such an answer's body; nullopt for any other body (another error, a
// completion, no JSON). A message without the usual sentence is given whole.
std::optional<std::string> upstreamUnreachableCause(std::string_view body);

}  // namespace lumeno::completion
