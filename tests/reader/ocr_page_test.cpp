#include "reader/ocr_page.h"

#include <gtest/gtest.h>

namespace lumeno::reader {
namespace {

std::string afterDroppingUnsureEnd(std::vector<OcrWord> words) {
  OcrLine line{{}, std::move(words)};
  line.dropUnsureEnd(0.45);
  return line.text();
}

TEST(OcrPageTest, OnlyUnsureWordsAtTheEndOfALineAreDropped) {
  EXPECT_EQ(afterDroppingUnsureEnd({{{}, "Ilka,", 0.18}, {{}, "29", 0.96}}), "Ilka, 29");
  EXPECT_EQ(
      afterDroppingUnsureEnd({{{}, "a", 0.9}, {{}, "table", 0.9}, {{}, "sy", 0.3}, {{}, "4", 0.2}}),
      "a table");
  EXPECT_EQ(afterDroppingUnsureEnd({{{}, "vA", 0.2}}), "");
  EXPECT_EQ(afterDroppingUnsureEnd({{{}, "sure", 0.45}}), "sure");
}

}  // namespace
}  // namespace lumeno::reader
