#pragma once
// The proxy's chat-completions answer and its decoder.
//
// Decoding is strict: every member below is required, must not be null and must have its JSON
// type, or the whole answer fails to decode (no partial record). Unknown members are ignored.
// The one leniency is `usage`: its number members are kept and any other member (such as the
// nested token breakdowns that current services send) is skipped, since nothing reads it.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace lumeno::completion {

struct ChatGPTResponse {
  struct Message {
    std::string role;
    std::string content;
  };
  struct Choice {
    Message message;
    std::string finishReason;  // "finish_reason"
    std::int64_t index = 0;
  };

  std::string id;
  std::string object;
  std::int64_t created = 0;  // seconds since 1970
  std::string model;
  std::map<std::string, float> usage;
  std::vector<Choice> choices;
};

// Error codes of the "decoding" domain.
enum class DecodingError : std::int64_t {
  dataCorrupted = 1,  // not JSON at all (an empty body included)
  keyNotFound = 2,
  valueNotFound = 3,  // null where a value is required
  typeMismatch = 4,
};

inline constexpr std::string_view kDecodingDomain = "decoding";

// Answers that nest deeper than platform::kMaxJsonDepth fail as data that is not valid JSON.
platform::Result<ChatGPTResponse> decodeChatGPTResponse(std::string_view bytes);

}  // namespace lumeno::completion
