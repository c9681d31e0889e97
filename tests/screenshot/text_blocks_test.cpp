#include "screenshot/text_blocks.h"

#include <gtest/gtest.h>

#include <array>

#include "canvas.h"

namespace lumeno::screenshot {
namespace {

// The canvas holds one line of text, whose ink lies exactly in `box`.
void expectOneBlock(const Canvas& canvas, PixelBox box) {
  const auto blocks = findTextBlocks(canvas.image());
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].box, box);
}

std::uint8_t inkAt(const TextBlock& block, int x, int y) {
  return block.ink[std::size_t(y - block.box.top) * block.box.width() + (x - block.box.left)];
}

TEST(OcrTextBlocksTest, TextOnEitherPolarityBecomesDarkInkOnWhite) {
  Canvas canvas(400, 200, kWhite);
  canvas.fill({200, 20, 380, 80}, kBlue);  // his bubble, light text
  canvas.strokes(220, 40, 5, kWhite);
  canvas.fill({20, 110, 200, 170}, kGrey);  // her bubble, dark text
  canvas.strokes(40, 130, 5, kBlack);

  const auto blocks = findTextBlocks(canvas.image());

  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].box, (PixelBox{220, 40, 259, 60}));
  EXPECT_EQ(blocks[1].box, (PixelBox{40, 130, 79, 150}));
  for (const TextBlock& block : blocks) {
    EXPECT_EQ(block.glyphHeight, 20);
    EXPECT_EQ(inkAt(block, block.box.left + 1, block.box.top + 10), 0) << "a stroke is black";
    EXPECT_EQ(inkAt(block, block.box.left + 5, block.box.top + 10), 255) << "a gap is paper";
  }
}

TEST(OcrTextBlocksTest, TextAcrossTheBandsOfAGradientStaysOneLine) {
  Canvas canvas(600, 240, kWhite);
  for (int y = 0; y < 240; ++y) {  // one level darker every second row, like a photo's shade
    const auto level = std::uint8_t(200 - y / 2);
    canvas.fill({0, y, 600, y + 1}, {level, level, std::uint8_t(level + 20)});
  }
  for (int top : {20, 60, 100, 140, 180}) canvas.strokes(40, top, 6, kWhite);

  const auto blocks = findTextBlocks(canvas.image());

  ASSERT_EQ(blocks.size(), 5u);
  for (const TextBlock& block : blocks) {
    EXPECT_EQ(block.box.width(), 48) << "all six strokes of the row at " << block.box.top;
    EXPECT_EQ(block.box.height(), 20);
  }
}

TEST(OcrTextBlocksTest, TextOnABubbleWhoseGradientRunsDownItIsRead) {
  Canvas canvas(600, 100, kWhite);
  for (int y = 20; y < 80; ++y) {  // orange at the top to pink at the foot, as in a dating app
    canvas.fill({100, y, 500, y + 1}, {250, std::uint8_t(190 - 2 * (y - 20)), 100});
  }
  canvas.strokes(130, 40, 6, kWhite);

  expectOneBlock(canvas, PixelBox{130, 40, 178, 60});
}

TEST(OcrTextBlocksTest, TextOnASteepGradientThatCutsEveryBandUnderItIsRead) {
  Canvas canvas(300, 100, kBlack);
  // A tight bubble whose colour runs down it in large steps: the letters and the narrow margins
  // beside them cut the bands they cross into pieces too small to be surfaces.
  for (int y = 20; y < 80; ++y)
    canvas.fill({94, y, 172, y + 1}, {40, std::uint8_t(200 - 3 * (y - 20)), 200});
  for (int i = 0; i < 5; ++i) {  // hollow letters 10 wide and 12 tall, 3 apart
    canvas.fill({104 + 13 * i, 44, 114 + 13 * i, 56}, kWhite);
    for (int y = 46; y < 54; ++y)  // the counter shows the gradient through it
      canvas.fill({106 + 13 * i, y, 112 + 13 * i, y + 1},
                  {40, std::uint8_t(200 - 3 * (y - 20)), 200});
  }

  expectOneBlock(canvas, PixelBox{104, 44, 166, 56});
}

TEST(OcrTextBlocksTest, ALetterBesideABubblesRimStays) {
  constexpr Colour kDark{20, 20, 24};
  Canvas canvas(600, 100, kDark);
  canvas.fill({99, 20, 147, 80}, {130, 40, 70});  // the blended rim of a bubble
  canvas.fill({100, 21, 146, 79}, {240, 60, 110});
  // A compression ripple between the rim and the first letter, too faint to be ink, which
  // touches the letter along one side only.
  canvas.fill({100, 40, 102, 60}, {240, 84, 110});
  canvas.strokes(102, 40, 5, kWhite);

  expectOneBlock(canvas, PixelBox{102, 40, 141, 60});
}

TEST(OcrTextBlocksTest, AWideManyColouredShapeAroundTextIsNoPicture) {
  Canvas canvas(600, 100, kWhite);
  const Colour colours[] = {kRed, kBlue, kYellow, kPurple};
  for (int x = 40; x < 250; x += 4)  // a thin bracket striped in many colours, far wider than tall
    canvas.fill({x, 72, x + 4, 74}, colours[x / 4 % 4]);
  canvas.fill({40, 30, 42, 74}, kRed);
  canvas.fill({248, 30, 250, 74}, kBlue);
  canvas.strokes(60, 40, 8, kBlack);

  expectOneBlock(canvas, PixelBox{60, 40, 126, 60});
}

TEST(OcrTextBlocksTest, WideGapsAndRowsSplitBlocksInReadingOrder) {
  Canvas canvas(400, 200, kWhite);
  canvas.strokes(20, 20, 4, kBlack);
  canvas.strokes(300, 20, 4, kBlack);  // far to the right on the same row
  canvas.strokes(20, 60, 4, kBlack);   // the next row

  const auto blocks = findTextBlocks(canvas.image());

  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].box.left, 20);
  EXPECT_EQ(blocks[1].box.left, 300);
  EXPECT_EQ(blocks[2].box.top, 60);
}

TEST(OcrTextBlocksTest, InkOfAnotherColourAfterASpaceStartsABlockButAPaleHairlineDoesNot) {
  struct Case {
    const char* name;
    Colour second;      // the colour of the letters after the space
    bool withHairline;  // a paler one-stroke letter (an l) ends the first word
    std::size_t blocks;
  };
  const Case cases[] = {
      {"a grey time after black words", {140, 140, 140}, false, 2},
      {"a black word after a pale l", kBlack, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(400, 100, kPaper);
    canvas.letters(20, 40, 3, kBlack);  // ends at 56
    int end = 56;
    if (c.withHairline) {
      canvas.fill({59, 40, 61, 60}, {90, 90, 90});
      end = 61;
    }
    canvas.letters(end + 10, 40, 3, c.second);

    EXPECT_EQ(findTextBlocks(canvas.image()).size(), c.blocks);
  }
}

TEST(OcrTextBlocksTest, IconsAndEmptyImagesGiveNoBlocks) {
  struct Case {
    const char* name;
    void (*draw)(Canvas&);
  };
  const Case cases[] = {
      {"blank", [](Canvas&) {}},
      {"signal bars",
       [](Canvas& c) {
         for (int i = 0; i < 4; ++i) c.fill({20 + 12 * i, 40 - 6 * i, 28 + 12 * i, 50}, kBlack);
       }},
      {"a ring around a symbol",
       [](Canvas& c) {
         c.fill({20, 20, 46, 46}, kBlack);
         c.fill({23, 23, 43, 43}, kWhite);
         c.fill({32, 27, 35, 39}, kBlack);
       }},
      {"only specks",
       [](Canvas& c) {
         c.fill({50, 50, 52, 52}, kBlack);
       }},
      {"noise",
       [](Canvas& c) {
         std::uint32_t state = 1;
         for (int y = 0; y < 100; ++y) {
           for (int x = 0; x < 600; ++x) {
             state = state * 1664525 + 1013904223;  // any fixed run of scattered colours
             c.fill({x, y, x + 1, y + 1}, {std::uint8_t(state >> 24), std::uint8_t(state >> 16),
                                           std::uint8_t(state >> 8)});
           }
         }
       }},
  };
  for (const Case& c : cases) {
    Canvas canvas(600, 100, kWhite);
    c.draw(canvas);
    EXPECT_TRUE(findTextBlocks(canvas.image()).empty()) << c.name;
  }
}

TEST(OcrTextBlocksTest, StatusBarIconsBesideTextAreLeftOutButBoldStemsAreLetters) {
  struct Case {
    const char* name;
    void (*draw)(Canvas&, int x, int y);  // on the row from (x, y), 20 pixels tall
    std::size_t blocks;
  };
  const Case cases[] = {
      {"the wedges of a status bar",
       [](Canvas& c, int x, int y) {
         c.wedge({x, y + 2, x + 21, y + 17}, true, kBlack);
         c.wedge({x + 26, y, x + 44, y + 18}, false, kBlack);
       },
       1},
      {"signal bars, the tall ones thin, beside a wifi ring",
       [](Canvas& c, int x, int y) {
         for (int i = 0; i < 4; ++i)
           c.fill({x + 10 * i, y + 16 - 5 * i, x + 10 * i + 7, y + 26}, kBlack);
         c.letters(x + 46, y + 6, 1, kBlack);
       },
       1},
      {"a bold word whose stems are solid bars (o l l o l)",
       [](Canvas& c, int x, int y) {
         c.letters(x, y, 1, kBlack);
         c.fill({x + 13, y, x + 20, y + 20}, kBlack);
         c.fill({x + 23, y, x + 30, y + 20}, kBlack);
         c.letters(x + 33, y, 1, kBlack);
         c.fill({x + 46, y, x + 53, y + 20}, kBlack);
       },
       2},
      {"a bold word whose small letters have closed up (l a l a l a)",
       [](Canvas& c, int x, int y) {
         for (int i = 0; i < 3; ++i) {
           c.fill({x + 20 * i, y, x + 20 * i + 4, y + 20}, kBlack);
           c.fill({x + 20 * i + 6, y + 8, x + 20 * i + 18, y + 20}, kBlack);
           for (int d = 0; d < 12; ++d)  // what is left of the counter: a diagonal nick
             c.fill({x + 20 * i + 6 + d, y + 8 + d, x + 20 * i + 7 + d, y + 9 + d}, kWhite);
         }
       },
       2},
      {"a battery's charge in two solid blocks beside its level",
       [](Canvas& c, int x, int y) {
         c.fill({x, y + 4, x + 14, y + 16}, kBlack);
         c.fill({x + 17, y + 4, x + 31, y + 16}, kBlack);
         c.letters(x + 36, y, 2, kBlack);
       },
       1},
  };
  for (const Case& c : cases) {
    Canvas canvas(600, 100, kWhite);
    canvas.letters(40, 60, 8, kBlack);  // a line of text, which sets the size of a letter
    c.draw(canvas, 400, 10);

    EXPECT_EQ(findTextBlocks(canvas.image()).size(), c.blocks) << c.name;
  }
}

TEST(OcrTextBlocksTest, PicturesAtALinesEndAreLeftOutAndTheWordsStay) {
  struct Case {
    const char* name;
    void (*draw)(Canvas&, int x, int y);
  };
  const Case cases[] = {
      {"a colour emoji",
       [](Canvas& c, int x, int y) {
         c.disc(x + 12, y + 10, 12, kYellow);
         c.fill({x + 6, y + 5, x + 9, y + 9}, kBrown);
         c.fill({x + 15, y + 5, x + 18, y + 9}, kBrown);
         c.fill({x + 6, y + 13, x + 18, y + 17}, kRed);
       }},
      {"a heart of one colour", [](Canvas& c, int x, int y) { c.disc(x + 12, y + 10, 12, kRed); }},
  };
  for (const Case& c : cases) {
    Canvas canvas(600, 100, kWhite);
    canvas.fill({20, 20, 200, 80}, kGrey);
    canvas.strokes(40, 40, 5, kBlack);
    c.draw(canvas, 90, 38);

    const auto blocks = findTextBlocks(canvas.image());

    ASSERT_EQ(blocks.size(), 1u) << c.name;
    EXPECT_EQ(blocks[0].box, (PixelBox{40, 40, 79, 60})) << c.name;
  }
}

// An emoji between two words on one baseline: many-coloured (a picture) or of one colour that is
// no ink of the text (sparkles).
void drawEmoji(Canvas& canvas, int x, int y, bool isManyColoured) {
  if (!isManyColoured) {
    canvas.fill({x + 6, y, x + 10, y + 20}, kYellow);
    canvas.fill({x, y + 8, x + 16, y + 12}, kYellow);
    return;
  }
  canvas.disc(x + 10, y + 10, 10, kYellow);
  canvas.fill({x + 5, y + 5, x + 8, y + 9}, kBrown);
  canvas.fill({x + 13, y + 5, x + 16, y + 9}, kBrown);
  canvas.fill({x + 5, y + 13, x + 16, y + 16}, kRed);
}

TEST(OcrTextBlocksTest, AnEmojiBetweenWordsIsBridgedLikeASpaceAndNotPainted) {
  for (const bool isManyColoured : {false, true}) {
    SCOPED_TRACE(isManyColoured ? "a colour emoji" : "an emoji of one colour");
    Canvas canvas(600, 100, kWhite);
    canvas.fill({20, 20, 400, 80}, kGrey);
    canvas.letters(40, 40, 4, kBlack);  // ends at 89
    drawEmoji(canvas, 98, 40, isManyColoured);
    canvas.letters(128, 40, 4, kBlack);  // 7 or more after the emoji's right edge

    const auto blocks = findTextBlocks(canvas.image());

    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].box, (PixelBox{40, 40, 177, 60}));
    // The emoji is not read: its place is a space between the words, blank paper.
    ASSERT_EQ(blocks[0].wordGaps.size(), 1u);
    EXPECT_EQ(blocks[0].wordGaps[0].x, 89 - 40);
    EXPECT_EQ(blocks[0].wordGaps[0].width, 128 - 89);
    EXPECT_EQ(inkAt(blocks[0], 106, 50), 255);
  }
}

TEST(OcrTextBlocksTest, AnEmojiNotBetweenWordsOfOneLineKeepsThemApart) {
  struct Case {
    const char* name;
    int emojiY;            // the top of the emoji, 9 after the first word
    int secondX, secondY;  // where the second word starts
  };
  const Case cases[] = {
      {"a wide gap after the emoji", 40, 150, 40},
      {"an emoji on the row below the gap", 70, 128, 40},
      {"an emoji at the line's end, text on the next row", 40, 40, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool isManyColoured : {true, false}) {
      Canvas canvas(600, 160, kWhite);
      canvas.fill({20, 20, 400, 140}, kGrey);
      canvas.letters(40, 40, 4, kBlack);
      drawEmoji(canvas, 98, c.emojiY, isManyColoured);
      canvas.letters(c.secondX, c.secondY, 4, kBlack);

      const auto blocks = findTextBlocks(canvas.image());

      ASSERT_EQ(blocks.size(), 2u) << isManyColoured;
      EXPECT_EQ(blocks[0].box, (PixelBox{40, 40, 89, 60})) << isManyColoured;
    }
  }
}

// A short word in one vivid colour between words of another ink (a coloured "NEW", a red "ok") is
// wider than an emoji: it is read, on a line of its own, rather than painted out as one.
TEST(OcrTextBlocksTest, AShortVividWordBetweenWordsOfAnotherInkIsRead) {
  for (const int letters : {3, 4}) {  // 36 and 49 wide, 20 tall: 1.8 and 2.45 times as wide
    SCOPED_TRACE(letters);
    Canvas canvas(600, 100, kWhite);
    canvas.fill({20, 20, 400, 80}, kGrey);
    canvas.letters(40, 40, 4, kBlack);  // ends at 89
    canvas.letters(98, 40, letters, kRed);
    const int wordEnd = 98 + 13 * letters - 3;
    canvas.letters(wordEnd + 9, 40, 4, kBlack);

    const auto blocks = findTextBlocks(canvas.image());

    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[1].box, (PixelBox{98, 40, wordEnd, 60}));
    EXPECT_EQ(inkAt(blocks[1], 99, 50), 0) << "the vivid word is painted as ink";
  }
}

TEST(OcrTextBlocksTest, AnIconInTheTextsOwnInkBetweenWordsKeepsThemApart) {
  Canvas canvas(600, 100, kWhite);
  canvas.fill({20, 20, 400, 80}, kGrey);
  canvas.letters(40, 40, 4, kBlack);
  canvas.fill({98, 41, 117, 59}, kBlack);  // a filled icon, as a status bar's battery
  canvas.letters(126, 40, 4, kBlack);

  const auto blocks = findTextBlocks(canvas.image());

  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].box, (PixelBox{40, 40, 89, 60}));
  EXPECT_EQ(blocks[1].box.left, 126);
}

TEST(OcrTextBlocksTest, AvatarsAndLoneMarksAreLeftOut) {
  Canvas canvas(600, 200, kWhite);
  canvas.fill({100, 20, 300, 70}, kGrey);  // a message, which sets the size of a letter
  canvas.strokes(120, 35, 8, kBlack);
  canvas.disc(40, 130, 30, kPurple);  // an avatar with the initials "TL" in white
  canvas.fill({26, 120, 38, 123}, kWhite);
  canvas.fill({30, 120, 33, 141}, kWhite);
  canvas.fill({42, 120, 45, 141}, kWhite);
  canvas.fill({42, 138, 54, 141}, kWhite);
  for (int i = 0; i < 14; ++i)  // a back chevron: one diagonal glyph
    canvas.fill({520 - i / 2, 110 + i, 524 - i / 2, 111 + i}, kBlack);
  for (int tick : {0, 7}) {  // a read receipt: two ticks that touch, one glyph 17 by 11
    for (int i = 0; i < 4; ++i)
      canvas.fill({400 + tick + i, 165 + i, 402 + tick + i, 167 + i}, kBlue);
    for (int i = 0; i < 9; ++i)
      canvas.fill({404 + tick + i, 167 - i, 406 + tick + i, 169 - i}, kBlue);
  }

  const auto blocks = findTextBlocks(canvas.image());

  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].box.left, 120);
}

TEST(OcrTextBlocksTest, SmallBubbleWithAWordIsNoAvatar) {
  Canvas canvas(600, 200, kWhite);
  canvas.strokes(300, 20, 8, kBlack);
  canvas.fill({20, 100, 80, 160}, kGrey);  // "Hi": a tall letter, then a short one with a dot
  canvas.fill({40, 120, 43, 140}, kBlack);
  canvas.fill({49, 127, 52, 140}, kBlack);
  canvas.fill({49, 121, 52, 124}, kBlack);

  const auto blocks = findTextBlocks(canvas.image());

  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[1].box, (PixelBox{40, 120, 52, 140}));
}

TEST(OcrTextBlocksTest, SpacesBetweenWordsAreFoundAndGapsBetweenLettersAreNot) {
  Canvas canvas(400, 100, kWhite);
  canvas.strokes(40, 40, 4, kBlack);   // letters 6 apart: the last one ends at 70
  canvas.strokes(82, 40, 3, kBlack);   // a space of 12
  canvas.strokes(120, 40, 2, kBlack);  // a space of 17

  const auto blocks = findTextBlocks(canvas.image());

  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].wordGaps, (std::vector<WordGap>{{30, 12}, {63, 17}}));
}

TEST(OcrTextBlocksTest, TheDotsOfASmallColonHoldNoSpace) {
  Canvas canvas(400, 100, kWhite);
  canvas.strokes(40, 40, 2, kBlack);      // "12", ending at 52
  canvas.fill({57, 45, 59, 46}, kBlack);  // a colon of two dots, two pixels each, in a gap of 12
  canvas.fill({57, 53, 59, 54}, kBlack);
  canvas.strokes(64, 40, 2, kBlack);  // "41", ending at 76
  canvas.strokes(88, 40, 2, kBlack);  // "PM" after a space of 12

  const auto blocks = findTextBlocks(canvas.image());

  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].wordGaps, (std::vector<WordGap>{{36, 12}}));
}

TEST(OcrTextBlocksTest, SmallTextIsPaintedDarkerThanLargeText) {
  struct Case {
    int height;  // of the strokes
    std::uint8_t paleInk;
  };
  const Case cases[] = {{8, 1}, {20, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    Canvas canvas(400, 100, kWhite);
    for (int i = 0; i < 6; ++i) canvas.fill({40 + 9 * i, 40, 42 + 9 * i, 40 + c.height}, kBlack);
    canvas.fill({41, 40, 42, 41}, {128, 128, 128});  // a pixel of half the text's ink

    const auto blocks = findTextBlocks(canvas.image());

    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(inkAt(blocks[0], 40, 45), 0);
    EXPECT_EQ(inkAt(blocks[0], 41, 40), c.paleInk);
  }
}

TEST(OcrTextBlocksTest, SpecksBetweenLettersAreKeptInTheInk) {
  Canvas canvas(400, 100, kWhite);
  canvas.strokes(40, 40, 4, kBlack);
  canvas.fill({46, 52, 47, 54}, kBlack);  // two pixels: the dot of a small colon

  const auto blocks = findTextBlocks(canvas.image());

  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(inkAt(blocks[0], 46, 52), 0);
}

TEST(OcrTextBlocksTest, ASmallerFaceAfterAWideSpaceIsALineOfItsOwn) {
  struct Case {
    const char* name;
    int gap;         // before the last word
    int lastHeight;  // of its letters, which stand on the same baseline
    std::size_t blocks;
  };
  const Case cases[] = {
      {"a time in a smaller face after a wide space", 18, 14, 2},
      {"small letters after a word space", 9, 14, 1},
      {"a word of the same face after a wide space", 18, 20, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(400, 100, kPaper);
    canvas.letters(20, 40, 3, kBlack);  // two words of a message, 9 apart: 20 to 56, 65 to 101
    canvas.letters(65, 40, 3, kBlack);
    for (int i = 0, left = 101 + c.gap; i < 4; ++i, left += 10) {
      canvas.fill({left, 60 - c.lastHeight, left + 7, 60}, kBlack);
      canvas.fill({left + 2, 62 - c.lastHeight, left + 5, 58}, kPaper);
    }

    const auto blocks = findTextBlocks(canvas.image());

    ASSERT_EQ(blocks.size(), c.blocks);
    EXPECT_EQ(blocks[0].box.left, 20);
    if (c.blocks == 2) {
      EXPECT_EQ(blocks[0].box.right, 101);
    }
  }
}

TEST(OcrTextBlocksTest, PaleTextOnAPaleBubbleIsRead) {
  Canvas canvas(400, 200, kWhite);
  canvas.letters(20, 20, 6, kBlack);                  // dark text elsewhere keeps its own threshold
  canvas.fill({100, 80, 300, 140}, {197, 210, 252});  // lavender, and text 43 lighter on it
  canvas.strokes(120, 100, 8, {240, 245, 255});

  const auto blocks = findTextBlocks(canvas.image());

  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[1].box, (PixelBox{120, 100, 186, 120}));
  EXPECT_EQ(inkAt(blocks[1], 120, 110), 0);  // stretched to full ink
}

TEST(OcrTextBlocksTest, AFramesEdgeAtTheScreensSideIsNoLetter) {
  Canvas canvas(400, 100, kPaper);
  canvas.fill({0, 40, 3, 60}, kBlack);  // near enough to the line to join it
  canvas.letters(20, 40, 6, kBlack);

  const auto blocks = findTextBlocks(canvas.image());

  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].box, (PixelBox{20, 40, 95, 60}));
}

TEST(OcrTextBlocksTest, TheRuleBesideAQuoteKeepsItsLinesApart) {
  Canvas canvas(400, 200, kPaper);
  canvas.letters(20, 20, 6, kBlack);       // sets the size of a letter
  canvas.fill({20, 60, 23, 130}, kBlack);  // the rule, 70 tall
  canvas.letters(30, 64, 6, kBlack);
  canvas.letters(30, 104, 6, kBlack);

  const auto blocks = findTextBlocks(canvas.image());

  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[1].box, (PixelBox{30, 64, 105, 84}));
  EXPECT_EQ(blocks[2].box, (PixelBox{30, 104, 105, 124}));
}

TEST(OcrTextBlocksTest, TheDotOfAnIWithinLettersRunTogetherIsNoIcon) {
  Canvas canvas(400, 100, kPaper);
  canvas.fill({20, 40, 23, 60}, kBlack);  // "hi" blurred into one glyph: h, its arch, the i
  canvas.fill({20, 47, 32, 50}, kBlack);
  canvas.fill({29, 47, 32, 60}, kBlack);
  canvas.fill({29, 47, 40, 60}, kBlack);
  canvas.fill({32, 50, 37, 60}, kPaper);
  canvas.fill({37, 47, 40, 60}, kBlack);
  canvas.fill({34, 42, 36, 44}, kBlack);  // the dot, inside the run's box

  const auto blocks = findTextBlocks(canvas.image());

  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].box, (PixelBox{20, 40, 40, 60}));
}

TEST(OcrTextBlocksTest, ShortPixelBufferGivesNoBlocks) {
  const std::vector<std::uint8_t> pixels(10);
  EXPECT_TRUE(findTextBlocks({100, 100, pixels}).empty());
  EXPECT_TRUE(findTextBlocks({0, 0, {}}).empty());
}

}  // namespace
}  // namespace lumeno::screenshot
