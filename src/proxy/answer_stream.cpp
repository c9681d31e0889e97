/*
 * Turns a finished chat-completion object into the event chunks a streaming model would send.
 * streamWords cuts each choice's content into words. streamSteps wraps them in chunks that copy
 * the answer's id, created and model, grouped by word position so the pacer can send one step per
 * pause.
 */
#include "proxy/answer_stream.h"

#include <algorithm>

namespace lumeno::proxy {

namespace {

using nlohmann::json;

bool isSpace(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

std::string event(const json& answer, json choices) {
  const json chunk = {{"id", answer.value("id", "")},
                      {"object", "chat.completion.chunk"},
                      {"created", answer.value("created", 0)},
                      {"model", answer.value("model", "")},
                      {"choices", std::move(choices)}};
  // Invalid UTF-8 in the content is replaced instead of throwing, and the blank line ends the
  // event.
  return "data: " + chunk.dump(-1, ' ', false, json::error_handler_t::replace) + "\n\n";
}

}  // namespace

std::vector<std::string> streamWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  // Starting at 1 keeps leading white space with the first word. A run of blanks stays in front of
  // the next word, so "a  b" gives "a" and "  b". Empty text gives no words.
  for (std::size_t i = 1; i < text.size(); ++i) {
    // A new word starts where white space follows the end of one.
    if (isSpace(text[i]) && !isSpace(text[i - 1])) {
      words.emplace_back(text.substr(start, i - start));
      start = i;
    }
  }
  if (start < text.size()) words.emplace_back(text.substr(start));
  return words;
}

std::vector<std::string> streamSteps(const json& answer) {
  std::vector<std::vector<std::string>> words;
  json roles = json::array();
  json endings = json::array();
  const json& choices = answer.at("choices");
  for (std::size_t i = 0; i < choices.size(); ++i) {
    words.push_back(streamWords(choices[i]["message"].value("content", "")));
    roles.push_back({{"index", i},
                     {"delta", {{"role", "assistant"}, {"content", ""}}},
                     {"finish_reason", nullptr}});
    endings.push_back(
        {{"index", i}, {"delta", json::object()}, {"finish_reason", choices[i]["finish_reason"]}});
  }
  std::vector<std::string> steps{event(answer, std::move(roles))};
  std::size_t longest = 0;
  for (const auto& choiceWords : words) longest = std::max(longest, choiceWords.size());
  // Example: choices of 3 words and 1 word give five steps. These are the roles, both first words,
  // the first choice's second word alone, its third word alone, and then the endings.
  for (std::size_t w = 0; w < longest; ++w) {
    std::string step;
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (w >= words[i].size()) continue;
      step += event(
          answer,
          json::array(
              {{{"index", i}, {"delta", {{"content", words[i][w]}}}, {"finish_reason", nullptr}}}));
    }
    steps.push_back(std::move(step));
  }
  steps.push_back(event(answer, std::move(endings)) + "data: [DONE]\n\n");
  return steps;
}

}  // namespace lumeno::proxy
