#pragma once
// A whole chat-completions answer told as the event stream that a model writing it would send,
// one word at a time: so that the offline responder streams like a real back end.

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace lumeno::proxy {

// About the pace of a person reading along.
inline constexpr auto kStreamWordPause = std::chrono::milliseconds(30);

// `text` in the pieces a stream sends: each word with the white space before it, so that joined
// they give `text` back ("Roses are red" is "Roses", " are", " red").
std::vector<std::string> streamWords(std::string_view text);

// The events ("data: ...\n\n") of `answer` (a "chat.completion" object) as a stream, in steps to
// send one pause apart: the first step gives each choice's role, step i + 1 the i-th word of every
// choice that has one, and the last step ends every choice and the stream ("data: [DONE]").
std::vector<std::string> streamSteps(const nlohmann::json& answer);

}  // namespace lumeno::proxy
