/*
 * Tests grapheme-cluster counting, offsets and slicing over UTF-8 text, including emoji sequences,
 * flag pairs, combining marks and malformed bytes. One case table drives both the count test and
 * the offset test, so each case's cluster count also fixes how many strictly increasing offsets
 * graphemeOffset must give. Malformed bytes are expected to count as clusters, not to be dropped.
 */
#include "platform/unicode_text.h"

#include <gtest/gtest.h>

#include <string>

namespace lumeno::platform {
namespace {

struct Case {
  const char* name;
  std::string text;
  std::size_t clusters;
};

// Bad input still counts: in "ab\xe2\x82" the cut-off two-byte tail is one cluster, giving 3,
// while the overlong "\xc0\xaf" gives 2, one per byte.
const Case kCases[] = {
    {"empty", "", 0},
    {"ascii", "hello", 5},
    {"two-byte letters", "héllo", 5},
    {"combining accent", "e\u0301t\u00e9", 3},
    {"family emoji", "👩‍👩‍👧", 1},
    {"flags pair up", "🇫🇷🇩🇪", 2},
    {"skin tone", "👍🏽!", 2},
    {"heart with variation selector", "❤️", 1},
    {"line break pair", "a\r\nb", 3},
    {"lone continuation byte",
     "a\x80"
     "b",
     3},
    {"truncated sequence at the end", "ab\xe2\x82", 3},
    {"overlong encoding", "\xc0\xaf", 2},
    {"invalid lead bytes", "\xff\xfe", 2},
    {"NUL is a character", std::string("a\0b", 3), 3},
};

TEST(UnicodeTextTest, CountsUserPerceivedCharacters) {
  for (const auto& c : kCases) EXPECT_EQ(graphemeCount(c.text), c.clusters) << c.name;
}

TEST(UnicodeTextTest, OffsetsWalkEveryClusterAndStayInsideTheText) {
  for (const auto& c : kCases) {
    std::size_t previous = 0;
    for (std::size_t i = 1; i <= c.clusters; ++i) {
      const std::size_t offset = graphemeOffset(c.text, i);
      EXPECT_GT(offset, previous) << c.name << " cluster " << i;
      previous = offset;
    }
    // Asking for exactly the last cluster, or for any count past it, gives the text's full size
    // and never an offset beyond it.
    EXPECT_EQ(graphemeOffset(c.text, c.clusters), c.text.size()) << c.name;
    EXPECT_EQ(graphemeOffset(c.text, c.clusters + 5), c.text.size()) << c.name;
  }
}

TEST(UnicodeTextTest, SlicesKeepTheOriginalBytes) {
  const std::string text =
      "ab👩‍👩‍👧e\u0301\xff"
      "z";
  EXPECT_EQ(graphemeSlice(text, 0, 2), "ab");
  EXPECT_EQ(graphemeSlice(text, 2, 1), "👩‍👩‍👧");
  EXPECT_EQ(graphemeSlice(text, 3, 1), "e\u0301");
  // A lone invalid byte is sliced as a whole cluster, with its original byte kept.
  EXPECT_EQ(graphemeSlice(text, 4, 1), "\xff");
  EXPECT_EQ(graphemeSlice(text, 3),
            "e\u0301\xff"
            "z");
  EXPECT_EQ(graphemeSlice(text, 5, 100), "z");
  EXPECT_EQ(graphemeSlice(text, 6), "");
  EXPECT_EQ(graphemeSlice(text, 99, 1), "");
  EXPECT_EQ(graphemeSlice(text, 1, 0), "");
}

TEST(UnicodeTextTest, SliceAfterFlagsKeepsPairs) {
  const std::string flags = "🇫🇷🇩🇪🇮🇹";
  EXPECT_EQ(graphemeSlice(flags, 1, 1), "🇩🇪");
  EXPECT_EQ(graphemeSlice(flags, 1), "🇩🇪🇮🇹");
}

}  // namespace
}  // namespace lumeno::platform
