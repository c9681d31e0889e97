#pragma once
// Where a tap in a text puts the caret: a tap inside a word goes to the end of that word, so that
// what is typed or inserted next does not stick to half of it. (Its start would be nearer for a
// tap in the first half, but an answer inserted there gets a space before it and none after, and
// would stick to the word instead.) A tap between words, or at either end, stays where it is.

#include <cstddef>
#include <string_view>

namespace lumeno::sim {

// `tapped` and the result count grapheme clusters from the start of `text` (UTF-8); a position past
// the end is the end. Letters, digits, apostrophes between letters and every non-ASCII character
// count as parts of words.
std::size_t caretForTap(std::string_view text, std::size_t tapped);

}  // namespace lumeno::sim
