#include "sim/tap_caret.h"

#include <gtest/gtest.h>

#include <string>

namespace lumeno::sim {
namespace {

TEST(TapCaretTest, ATapInsideAWordGoesToItsEnd) {
  struct Case {
    std::string text;
    std::size_t tapped;
    std::size_t caret;
  };
  const Case cases[] = {
      {"I did hiking", 7, 12},   // "h|iking": the end of "hiking"
      {"I did hiking", 10, 12},  // "hiki|ng": its end
      {"I did hiking", 3, 5},    // "d|id"
      {"I did hiking", 5, 5},    // between "did" and the blank: stays
      {"I did hiking", 6, 6},    // at the start of a word: stays
      {"I did hiking", 0, 0},
      {"I did hiking", 40, 12},  // past the end: the end
      {"", 3, 0},
      {"don't stop", 2, 5},       // "do|n't": an apostrophe is part of the word
      {"don't stop", 4, 5},       // "don'|t"
      {"café au lait", 3, 4},     // "caf|é": the accented letter is one character of the word
      {"ok 👍🏽 yes", 4, 4},  // after the emoji (one character): stays
      {"wait... what", 5, 5},     // "wait.|..": between punctuation, stays
  };
  for (const auto& c : cases) {
    EXPECT_EQ(caretForTap(c.text, c.tapped), c.caret) << '"' << c.text << "\" at " << c.tapped;
  }
}

}  // namespace
}  // namespace lumeno::sim
