/*
 * Shortens suggestion texts that open with the same words, so each starts shortly before where
 * they part. Every text is split into blank-separated words with their byte offsets, and each text
 * is cut at one shared word index.
 */
#include "menu/suggestion_texts.h"

#include <algorithm>
#include <string_view>

namespace lumeno::menu {

namespace {

constexpr std::string_view kBlanks = " \t\n";
constexpr std::string_view kEllipsis = "…";

struct Word {
  std::size_t start = 0;  // in bytes
  std::string_view text;
};

// Splits on spaces, tabs and line feeds only, so a carriage return stays part of a word; an empty
// or all-blank text gives no words.
std::vector<Word> wordsOf(std::string_view text) {
  std::vector<Word> words;
  for (std::size_t at = text.find_first_not_of(kBlanks); at != std::string_view::npos;) {
    const auto end = std::min(text.find_first_of(kBlanks, at), text.size());
    words.push_back({at, text.substr(at, end - at)});
    at = text.find_first_not_of(kBlanks, end);
  }
  return words;
}

}  // namespace

std::vector<std::string> suggestionTexts(const std::vector<std::string>& texts) {
  if (texts.size() < 2) return texts;
  std::vector<std::vector<Word>> words;
  for (const auto& text : texts) words.push_back(wordsOf(text));
  std::size_t shared = std::ranges::min(words, {}, &std::vector<Word>::size).size();
  for (const auto& other : words) {
    std::size_t same = 0;
    while (same < shared && other[same].text == words.front()[same].text) ++same;
    shared = same;
  }
  if (shared < kSharedOpeningWords) return texts;
  const std::size_t from = shared - kOpeningWordsShown;
  std::vector<std::string> shown;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    shown.push_back(std::string(kEllipsis) + texts[i].substr(words[i][from].start));
  }
  return shown;
}

}  // namespace lumeno::menu
