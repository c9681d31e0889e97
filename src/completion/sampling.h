#pragma once
// How freely the model may write for each kind of text: single-precision values, as sent.

#include <string>

#include "catalogue/conversation_opener_type.h"

namespace lumeno::completion {

struct SamplingParameters {
  float temperature = 0;
  float topP = 0;
};

SamplingParameters samplingFor(catalogue::ConversationOpenerType kind);

// The shortest decimal text that reads back as the same float, always with a digit after the
// point: 0.6f gives "0.6", 1.0f gives "1.0".
std::string shortestText(float value);

}  // namespace lumeno::completion
