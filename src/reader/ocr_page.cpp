#include "reader/ocr_page.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace lumeno::reader {
namespace {

// An unsure word spelt like one (at least this many letters, in small letters after the first or
// all capitals, then perhaps punctuation) is text: an icon, an emoji or a picture read as text
// gives a letter or two, or signs, digits and letters of mixed case.
constexpr std::size_t kLettersOfAWord = 4;

bool looksLikeAWord(std::string_view text) {
  const auto isLetter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  const auto isLower = [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && std::string_view("!?.,;:'\"").find(text.back()) != std::string_view::npos)
    text.remove_suffix(1);
  if (text.size() < kLettersOfAWord || !std::all_of(text.begin(), text.end(), isLetter))
    return false;
  const std::string_view rest = text.substr(1);
  return std::all_of(rest.begin(), rest.end(), isLower) ||
         std::none_of(rest.begin(), rest.end(), isLower);
}

nlohmann::json corners(const PixelBox& box) {
  return {box.left, box.top, box.right, box.top, box.right, box.bottom, box.left, box.bottom};
}

}  // namespace

std::string OcrLine::text() const {
  std::string text;
  for (const OcrWord& word : words) {
    if (!text.empty()) text += ' ';
    text += word.text;
  }
  return text;
}

void OcrLine::dropUnsureEnd(double confidence) {
  while (!words.empty() &&
         ((words.back().confidence < confidence && !looksLikeAWord(words.back().text)) ||
          isJoiner(words.back().text)))
    words.pop_back();
}

double OcrLine::meanConfidence() const {
  double sum = 0;
  for (const OcrWord& word : words) sum += word.confidence;
  return words.empty() ? 0 : sum / double(words.size());
}

bool isJoiner(std::string_view word) {
  return word == "-" || word == "\u2013" || word == "\u2014" || word == "&";
}

nlohmann::json readResultJson(const OcrPage& page) {
  nlohmann::json lines = nlohmann::json::array();
  for (const OcrLine& line : page.lines) {
    nlohmann::json words = nlohmann::json::array();
    for (const OcrWord& word : line.words) {
      words.push_back({{"boundingBox", corners(word.box)},
                       {"text", word.text},
                       {"confidence", word.confidence}});
    }
    lines.push_back({{"boundingBox", corners(line.box)}, {"text", line.text()}, {"words", words}});
  }
  return {{"page", 1},       {"angle", 0},    {"width", page.width}, {"height", page.height},
          {"unit", "pixel"}, {"lines", lines}};
}

}  // namespace lumeno::reader
