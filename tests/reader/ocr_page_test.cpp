/*
 * Tests how an OcrLine trims unsure words from its end, averages its words' confidences and treats
 * joiners, building each line from words through a helper that trims below 0.45.
 */
#include "reader/ocr_page.h"

#include <gtest/gtest.h>

namespace lumeno::reader {
namespace {

std::string afterDroppingUnsureEnd(std::vector<OcrWord> words) {
  OcrLine line{{}, std::move(words)};
  // The last case of the first test shows a word at exactly 0.45 is kept: only confidence below
  // the threshold is unsure.
  line.dropUnsureEnd(0.45);
  return line.text();
}

TEST(OcrPageTest, OnlyUnsureWordsAtTheEndOfALineAreDropped) {
  // Trimming stops at the first sure word from the end, so an unsure word before it stays.
  EXPECT_EQ(afterDroppingUnsureEnd({{{}, "Ilka,", 0.18}, {{}, "29", 0.96}}), "Ilka, 29");
  EXPECT_EQ(
      afterDroppingUnsureEnd({{{}, "a", 0.9}, {{}, "table", 0.9}, {{}, "sy", 0.3}, {{}, "4", 0.2}}),
      "a table");
  // When every word is unsure the text is empty.
  EXPECT_EQ(afterDroppingUnsureEnd({{{}, "vA", 0.2}}), "");
  EXPECT_EQ(afterDroppingUnsureEnd({{{}, "sure", 0.45}}), "sure");
}

TEST(OcrPageTest, MeanConfidenceIsTheWordsAverage) {
  // (0.2 + 0.6) / 2 = 0.4; a line without words gives 0.
  EXPECT_DOUBLE_EQ((OcrLine{{}, {{{}, "THOO", 0.2}, {{}, "am", 0.6}}}).meanConfidence(), 0.4);
  EXPECT_DOUBLE_EQ(OcrLine{}.meanConfidence(), 0);
}

TEST(OcrPageTest, AJoinerStaysBetweenWordsButNotAtTheEnd) {
  EXPECT_EQ(afterDroppingUnsureEnd({{{}, "Element", 0.9}, {{}, "-", 0.9}, {{}, "you", 0.9}}),
            "Element - you");
  EXPECT_EQ(afterDroppingUnsureEnd({{{}, "&", 0.9}, {{}, "more", 0.9}}), "& more");
  // A joiner left at the end is dropped even when sure, and a line of only a joiner becomes empty.
  EXPECT_EQ(afterDroppingUnsureEnd({{{}, "Element", 0.9}, {{}, "\u2014", 0.9}}), "Element");
  EXPECT_EQ(afterDroppingUnsureEnd({{{}, "&", 0.9}}), "");
  EXPECT_FALSE(isJoiner("--"));
  EXPECT_FALSE(isJoiner("@"));
}

TEST(OcrPageTest, AnUnsureWordSpeltLikeOneStaysAtTheEnd) {
  struct Case {
    const char* last;
    const char* text;
  };
  const Case cases[] = {
      {"awesome!!!", "It's awesome!!!"},
      {"Later.", "It's Later."},
      {"SOON", "It's SOON"},
      {"2sMOe", "It's"},
      {"oKay", "It's"},
      {"ok!", "It's"},
      {"a1b2", "It's"},
  };
  for (const Case& c : cases) {
    // Each unsure (0.2) last word either stays as written or is dropped, leaving only the sure
    // "It's".
    EXPECT_EQ(afterDroppingUnsureEnd({{{}, "It's", 0.9}, {{}, c.last, 0.2}}), c.text) << c.last;
  }
}

}  // namespace
}  // namespace lumeno::reader
