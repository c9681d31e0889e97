#include "completion/sampling.h"

#include <array>
#include <charconv>

namespace lumeno::completion {

namespace {

// Indexed by the kind's ordinal.
constexpr std::array<SamplingParameters, catalogue::kConversationOpenerTypeCount> kSampling = {{
    {0.5f, 0.8f},  // compliment
    {0.6f, 1.0f},  // joke
    {0.2f, 0.5f},  // askHerSomething
    {0.2f, 0.5f},  // gameBased
    {0.2f, 0.5f},  // gameBasedNames
    {0.2f, 0.5f},  // gameBasedTruthAndLie
    {0.2f, 0.5f},  // gameBasedEmoji
    {0.2f, 0.5f},  // gameBasedConfession
    {0.2f, 0.5f},  // gameBasedRiddle
    {0.9f, 0.9f},  // randomOpener
    {0.6f, 1.0f},  // makePoem
    {0.2f, 0.9f},  // improve
    {0.4f, 0.8f},  // reply
    {0.6f, 1.0f},  // bio
}};

}  // namespace

SamplingParameters samplingFor(catalogue::ConversationOpenerType kind) {
  return kSampling.at(catalogue::ordinal(kind));
}

std::string shortestText(float value) {
  std::array<char, 64> buffer{};
  auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  std::string text(buffer.data(), error == std::errc() ? end : buffer.data());
  if (text.find_first_of(".ni") == std::string::npos) text += ".0";  // not for nan/inf
  return text;
}

}  // namespace lumeno::completion
