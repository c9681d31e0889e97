#pragma once
// User-perceived characters (extended grapheme clusters) in UTF-8 text: "👩‍👩‍👧", "é"
// written as "e" + U+0301, and "🇫🇷" are one character each. Every index here counts clusters; every
// offset counts bytes.
//
// Ill-formed UTF-8 never fails: each maximal ill-formed byte sequence reads as U+FFFD, which the
// cluster rules treat like any other symbol (usually one cluster of its own). Offsets and slices
// still point into the original bytes, so the bad bytes are kept, not replaced.

#include <cstddef>
#include <functional>
#include <string_view>

namespace lumeno::platform {

inline constexpr std::size_t kTextEnd = static_cast<std::size_t>(-1);

// The length of the well-formed UTF-8 sequence that starts `text` (1 for ASCII), or 0 when it
// starts with an ill-formed one (or is empty): no overlong forms, surrogates or code points above
// U+10FFFF.
std::size_t utf8SequenceLength(std::string_view text);

std::size_t graphemeCount(std::string_view text);

// The byte offset where cluster `index` starts; text.size() when `index` is at or past the end.
std::size_t graphemeOffset(std::string_view text, std::size_t index);

// Calls `visit` with the offset of every cluster boundary after the start of `text`, in order and
// up to text.size() included, until it returns false. ICU reads only as far as the walk goes.
void forEachGraphemeBoundary(std::string_view text, const std::function<bool(std::size_t)>& visit);

// The clusters [start, start + count) of `text`, clamped to the text (kTextEnd: to the end).
std::string_view graphemeSlice(std::string_view text, std::size_t start,
                               std::size_t count = kTextEnd);

}  // namespace lumeno::platform
