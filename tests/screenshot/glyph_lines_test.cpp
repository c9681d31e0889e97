#include "screenshot/glyph_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "canvas.h"

namespace lumeno::screenshot {
namespace {

constexpr Colour kGreyInk{150, 150, 150};

// Glyphs drawn as plain data: each a box and the colour of its strongest ink.
class Row {
 public:
  // `count` letters `width` wide and `height` tall on the baseline `bottom`, 2 apart, from x.
  Row& word(int x, int bottom, int count, int width = 8, int height = 20, Colour ink = kBlack) {
    for (int i = 0; i < count; ++i) {
      Glyph& glyph = glyphs_.emplace_back();
      glyph.box = {x + i * (width + 2), bottom - height, x + i * (width + 2) + width, bottom};
      glyph.colour = ink;
      glyph.pixels = width * height / 2;
    }
    return *this;
  }
  const std::vector<Glyph>& glyphs() const { return glyphs_; }

  // The lines, each with its glyph numbers in order.
  std::vector<GlyphGroup> lines(int typicalHeight = 20) const {
    GlyphGroup all(glyphs_.size());
    std::iota(all.begin(), all.end(), 0);
    std::vector<PixelBox> pictures;
    auto lines = cutIntoLines(glyphs_, all, typicalHeight, pictures);
    for (auto& line : lines) std::sort(line.begin(), line.end());
    return lines;
  }

 private:
  std::vector<Glyph> glyphs_;
};

GlyphGroup range(int first, int end) {
  GlyphGroup ids(std::size_t(end - first));
  std::iota(ids.begin(), ids.end(), first);
  return ids;
}

TEST(GlyphLinesTest, RowsAreCutAtBlankRowsTopToBottom) {
  Row row;
  row.word(20, 100, 4).word(20, 40, 3).word(60, 41, 2);  // the lower row is given first

  EXPECT_EQ(row.lines(), (std::vector<GlyphGroup>{range(4, 9), range(0, 4)}));
}

TEST(GlyphLinesTest, MarksJoinTheRowTheyLieOnlyJustAbove) {
  struct Case {
    const char* name;
    int dotsBottom;  // the baseline of two dots over a row of letters from 40 to 60
    std::vector<GlyphGroup> lines;
  };
  const Case cases[] = {
      {"the dots over an i and a j", 38, {range(0, 5)}},
      {"specks far above the row", 20, {range(3, 5), range(0, 3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Row row;
    row.word(20, 60, 3).word(22, c.dotsBottom, 2, 3, 3);
    EXPECT_EQ(row.lines(), c.lines);
  }
}

TEST(GlyphLinesTest, ARowIsCutWhereAGapColourOrSmallerFaceSetsTextApart) {
  struct Case {
    const char* name;
    int gap;          // before the second word
    int width;        // of its letters: 2 is a hairline
    int height;       // of its letters, on the same baseline
    Colour ink;       // of its letters
    std::size_t cut;  // glyphs in the first line; 6 for none
  };
  const Case cases[] = {
      {"a word space", 9, 8, 20, kBlack, 6},
      {"a gap wider than a letter is tall", 23, 8, 20, kBlack, 3},
      {"grey ink after a word space", 9, 8, 20, kGreyInk, 3},
      {"grey ink without a space", 3, 8, 20, kGreyInk, 6},
      {"grey hairlines, which never reach their text's colour", 9, 2, 20, kGreyInk, 6},
      {"a smaller face after a wide space", 18, 8, 14, kBlack, 3},
      {"a smaller face after a word space", 9, 8, 14, kBlack, 6},
      {"the same face after a wide space", 18, 8, 20, kBlack, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Row row;
    row.word(20, 60, 3).word(48 + c.gap, 60, 3, c.width, c.height, c.ink);

    const auto lines = row.lines();

    if (c.cut == 6) {
      EXPECT_EQ(lines, (std::vector<GlyphGroup>{range(0, 6)}));
    } else {
      EXPECT_EQ(lines, (std::vector<GlyphGroup>{range(0, 3), range(3, 6)}));
    }
  }
}

TEST(GlyphLinesTest, ASmallerFaceIsSetApartOnlyByASpaceWiderThanTheLinesWordSpaces) {
  Row row;
  // Two words 14 apart, then a smaller face 20 after: not half as wide again as the other space.
  row.word(20, 60, 3).word(62, 60, 3).word(110, 60, 3, 8, 14);

  EXPECT_EQ(row.lines(), (std::vector<GlyphGroup>{range(0, 9)}));
}

}  // namespace
}  // namespace lumeno::screenshot
