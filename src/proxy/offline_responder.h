#pragma once
// The completion proxy's answer when no upstream model is configured, so that the keyboard works
// on a machine without internet. It is labelled as such: its model is "lumeno-offline".
//
// It answers from the prompt: a sample text of the kind asked for that uses her name and a detail
// of what was typed or read (offline_texts.h), the chosen improvement applied to the field's
// text, or, when the user gave nothing to write from, one of the prompt's quoted examples drawn at
// random. A prompt it cannot read gets its last non-empty line back without the instruction or
// speaker label before its first ": ". Asked for several choices ("n"), it draws that many
// different texts, as far as it has different ones.

#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/random.h"

namespace lumeno::proxy {

inline constexpr std::string_view kOfflineModel = "lumeno-offline";
// The most choices one request may ask for.
inline constexpr int kMaxOfflineChoices = 10;

// The example block's entries: lines of the form "text" joined by ",\n" and ended by "\n\n".
std::vector<std::string> quotedExamples(std::string_view prompt);

// The texts given for each of the latest requests, by what they asked (kind, improvement, tone,
// material): asked the same again, as the keyboard's Repeat does, the responder gives the samples
// it has not given yet first, then those given longest ago, so that Repeat after Repeat goes
// through all it has before one comes back. Keeps kRememberedRequests requests (the oldest is
// forgotten) and kRememberedTexts texts of each. Not thread-safe.
class RecentOfflineAnswers {
 public:
  static constexpr std::size_t kRememberedRequests = 32;
  static constexpr std::size_t kRememberedTexts = 16;

  // The texts given for `request`, the one given longest ago first (of the texts of one answer,
  // its first choice counts as the latest); empty for a request not seen lately.
  const std::vector<std::string>& given(const std::string& request) const;
  // `texts`: one answer's choices, first choice first.
  void remember(std::string request, const std::vector<std::string>& texts);

 private:
  using Entry = std::pair<std::string, std::vector<std::string>>;
  std::deque<Entry> entries_;  // oldest first
};

// The text the offline responder answers to `prompt`.
std::string offlineReplyText(std::string_view prompt, platform::Random& random);
// Up to `count` different texts for `prompt`, the first being offlineReplyText's for the same
// draws; at least one. With `recent`, the texts it holds as given for the same request come after
// the others, those given longest ago first, and what is given now is remembered there.
std::vector<std::string> offlineReplyTexts(std::string_view prompt, std::size_t count,
                                           platform::Random& random,
                                           RecentOfflineAnswers* recent = nullptr);

// A complete chat-completions answer to `request` (a decoded request body) with as many choices
// as its "n" asks for (1 without it), or an error message for the client when the request has
// no user message to answer or an "n" that is not a whole number from 1 to kMaxOfflineChoices.
platform::Result<nlohmann::json> offlineAnswer(const nlohmann::json& request,
                                               platform::Random& random,
                                               RecentOfflineAnswers* recent = nullptr);

}  // namespace lumeno::proxy
