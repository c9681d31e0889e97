#pragma once
// Cleaning a generated answer of the quote characters the model likes to wrap it in.

#include <string>
#include <string_view>

namespace lumeno::menu {

// Removes every straight apostrophe (U+0027) or double quote (U+0022) that starts a word (at the
// start of the text or after a non-word character) or ends one (at the end of the text, before a
// final line break, or before a non-word character). An apostrophe between two word characters,
// as in "don't", stays; typographic quotes stay. Invalid UTF-8 comes back unchanged.
std::string stripQuotes(std::string_view text);

}  // namespace lumeno::menu
