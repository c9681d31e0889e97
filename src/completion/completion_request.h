#pragma once
// The chat-completions request body that the proxy receives.

#include <nlohmann/json.hpp>
#include <string>

#include "catalogue/conversation_opener_type.h"

namespace lumeno::completion {

inline constexpr const char* kCompletionModel = "gpt-4o";
inline constexpr int kMaxTokens = 2048;
// Sent as the integers 5 and 0; the proxy keeps them within what the model service accepts.
inline constexpr int kFrequencyPenalty = 5;
inline constexpr int kPresencePenalty = 0;

// The seven members: model, one user message holding `prompt` unchanged, max_tokens, the kind's
// temperature and top_p (written in their shortest form, e.g. 0.6), and the two penalties; and
// "n" only when more than one choice is asked for, "stream": true only when the answer is to come
// as it is written.
nlohmann::json completionRequestBody(const std::string& prompt,
                                     catalogue::ConversationOpenerType kind, int choiceCount = 1,
                                     bool isStreaming = false);

}  // namespace lumeno::completion
