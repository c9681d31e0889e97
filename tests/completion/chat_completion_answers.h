#pragma once
// Answers shaped like what chat-completions services send today.

#include <string>

namespace lumeno::completion::testing {

// A current service's answer: extra members everywhere, and token breakdowns nested in `usage`.
inline const std::string kRealWorldAnswer = R"({
  "id": "chatcmpl-AbC123xyz",
  "object": "chat.completion",
  "created": 1733990400,
  "model": "gpt-4o-2024-08-06",
  "choices": [
    {
      "index": 0,
      "message": {
        "role": "assistant",
        "content": "\"Is your name Wi-Fi? Because I'm feeling a connection.\" 😄",
        "refusal": null
      },
      "logprobs": null,
      "finish_reason": "stop"
    }
  ],
  "usage": {
    "prompt_tokens": 412,
    "completion_tokens": 17,
    "total_tokens": 429,
    "prompt_tokens_details": {"cached_tokens": 0, "audio_tokens": 0},
    "completion_tokens_details": {"reasoning_tokens": 0, "accepted_prediction_tokens": 0}
  },
  "system_fingerprint": "fp_9d50cb4cbc"
})";

// A minimal answer with the given choices array text.
inline std::string answerWithChoices(const std::string& choices) {
  return R"({"id":"c1","object":"chat.completion","created":1,"model":"gpt-4o",)"
         R"("usage":{"total_tokens":3},"choices":)" +
         choices + "}";
}

inline std::string choice(const std::string& content, int index = 0) {
  return R"({"index":)" + std::to_string(index) + R"(,"message":{"role":"assistant","content":")" +
         content + R"("},"finish_reason":"stop"})";
}

inline std::string answerSaying(const std::string& content) {
  // Appended rather than added: GCC 12 warns wrongly about `"[" + text` once inlined (-Wrestrict).
  return answerWithChoices(std::string("[").append(choice(content)).append("]"));
}

}  // namespace lumeno::completion::testing
