/*
 * Repairs recognised words: a leading bar or small l becomes I, each run of exactly three periods
 * becomes one ellipsis, and a lone exclamation mark between words is taken for the pronoun.
 */
#include "reader/word_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cctype>
#include <cstdint>

namespace lumeno::reader {
namespace {

// A bar or a small l standing for I: alone, or before a letter (a bar only) or an apostrophe.
bool startsWithMisreadI(const std::string& word) {
  if (word.empty()) return false;
  const bool isApostrophe =
      word.size() > 1 && (word[1] == '\'' || word.compare(1, 3, "\u2019") == 0);
  if (word[0] == '|')
    return word.size() == 1 || isApostrophe || std::isalpha(static_cast<unsigned char>(word[1]));
  return word[0] == 'l' && (word.size() == 1 || isApostrophe);
}

std::string withEllipses(const std::string& word) {
  std::string result;
  for (std::size_t i = 0; i < word.size();) {
    std::size_t run = 0;
    while (i + run < word.size() && word[i + run] == '.') ++run;
    if (run == 0) {
      result += word[i++];
      continue;
    }
    // For "Wait...", a run of three at index 4 gives "Wait…"; a run of four stays four periods.
    result += run == 3 ? std::string(kEllipsis) : word.substr(i, run);
    i += run;
  }
  return result;
}

}  // namespace

bool hasLetterOrDigit(std::string_view text) {
  for (std::int32_t i = 0, length = std::int32_t(text.size()); i < length;) {
    UChar32 c;
    // U8_NEXT advances i and sets c negative on ill-formed bytes, so those never count.
    U8_NEXT(text.data(), i, length, c);
    if (c >= 0 && u_isalnum(c)) return true;
  }
  return false;
}

std::string repairedWord(std::string word) {
  if (startsWithMisreadI(word)) word[0] = 'I';
  return withEllipses(word);
}

bool isPronounReadAsSign(std::string_view before, std::string_view word, std::string_view after) {
  return word == "!" && hasLetterOrDigit(before) && hasLetterOrDigit(after);
}

}  // namespace lumeno::reader
