#pragma once
// The text of a word as Tesseract read it, repaired where the English model misreads chat text the
// same way every time: the pronoun I read as a bar, a small l or an exclamation mark, and the
// ellipsis it has no character for.

#include <string>
#include <string_view>

namespace lumeno::reader {

inline constexpr std::string_view kEllipsis = "\u2026";

// Whether `text` holds a letter or a digit of any script.
bool hasLetterOrDigit(std::string_view text);

// The word with a leading bar or small l that stands for I made the capital ("|", "| think",
// "l", "l'm", "l’ll"), and every run of exactly three periods made one ellipsis ("Wait..." gives
// "Wait…"; phones set what is typed as "..." as one); two, four or more periods stay as read.
std::string repairedWord(std::string word);

// Whether `word`, standing alone between `before` and `after`, is the pronoun I read as "!": an
// exclamation mark is never set apart from the word it ends.
bool isPronounReadAsSign(std::string_view before, std::string_view word, std::string_view after);

}  // namespace lumeno::reader
