#pragma once
// What each of several suggestion chips shows. Texts that open alike (an Improve's choices are the
// user's message with different endings) show from a little before where they part, after "…",
// so that a chip's few lines show what tells it apart from the others; the whole texts stay the
// chips' names for screen readers and what a pick writes.

#include <cstddef>
#include <string>
#include <vector>

namespace lumeno::menu {

// The shortest opening, in words, that all the texts must share to be left out.
inline constexpr std::size_t kSharedOpeningWords = 4;
// The words of the shared opening still shown before the first that differs, so the chip's
// text starts mid-sentence with a little context.
inline constexpr std::size_t kOpeningWordsShown = 2;

// `texts` as their chips show them: unchanged unless there are two or more, all sharing an
// opening of kSharedOpeningWords words or more (words are separated by blanks and line breaks
// and compared as written); then each is "…" and its text from kOpeningWordsShown words before
// the end of that opening. Empty texts (a choice not written yet) share nothing.
std::vector<std::string> suggestionTexts(const std::vector<std::string>& texts);

}  // namespace lumeno::menu
