#include "completion/completion_request.h"

#include <charconv>

#include "completion/sampling.h"

namespace lumeno::completion {

namespace {

// The double whose shortest text is the float's shortest text, so the JSON says 0.6 rather
// than 0.60000002384185791 and still reads back as the same float.
double asWrittenDouble(float value) {
  const std::string text = shortestText(value);
  double result = value;
  std::from_chars(text.data(), text.data() + text.size(), result);
  return result;
}

}  // namespace

nlohmann::json completionRequestBody(const std::string& prompt,
                                     catalogue::ConversationOpenerType kind, int choiceCount,
                                     bool isStreaming) {
  const SamplingParameters sampling = samplingFor(kind);
  nlohmann::json body = {
      {"model", kCompletionModel},
      {"messages", nlohmann::json::array({{{"role", "user"}, {"content", prompt}}})},
      {"max_tokens", kMaxTokens},
      {"temperature", asWrittenDouble(sampling.temperature)},
      {"top_p", asWrittenDouble(sampling.topP)},
      {"frequency_penalty", kFrequencyPenalty},
      {"presence_penalty", kPresencePenalty},
  };
  if (choiceCount > 1) body["n"] = choiceCount;
  if (isStreaming) body["stream"] = true;
  return body;
}

}  // namespace lumeno::completion
