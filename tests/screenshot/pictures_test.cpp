/*
 * Checks that findPictures separates pictures such as emoji and photos from letters, and that
 * isInPicture tests a box against the pictures found. picturesOf runs the whole chain:
 * mapSurfaces, then findGlyphs, then a filter for candidate glyphs, then findPictures, with the
 * candidates' median height as the size of a letter. isInPicture counts a box as inside only when
 * its middle falls inside a picture box, whose right and bottom edges are excluded.
 */
#include "screenshot/pictures.h"

#include <gtest/gtest.h>

#include "canvas.h"

namespace lumeno::screenshot {
namespace {

std::vector<PixelBox> picturesOf(const Canvas& canvas) {
  const SurfaceMap surfaces = mapSurfaces(canvas.image());
  const GlyphMap glyphs = findGlyphs(canvas.image(), surfaces);
  GlyphGroup candidates;
  for (int id = 0; id < int(glyphs.glyphs.size()); ++id) {
    // Only glyphs of at least 3 pixels that do not touch the image's edge are candidates.
    if (glyphs.glyphs[id].pixels >= 3 && !glyphs.glyphs[id].isAtEdge()) candidates.push_back(id);
  }
  // The candidates' median height tells findPictures how tall a letter is.
  return findPictures(canvas.image(), surfaces, glyphs, candidates,
                      medianHeight(glyphs.glyphs, candidates));
}

TEST(PicturesTest, AnEmojiAndAPhotoArePicturesAndLettersAreNot) {
  Canvas canvas(600, 400, kWhite);
  canvas.fill({20, 20, 200, 80}, kGrey);
  canvas.strokes(40, 40, 5, kBlack);
  canvas.disc(102, 48, 12, kYellow);  // a colour emoji after the words
  canvas.fill({96, 43, 99, 47}, kBrown);
  canvas.fill({105, 43, 108, 47}, kBrown);
  canvas.fill({96, 51, 108, 55}, kRed);
  for (int y = 200; y < 320; ++y) {  // a photo: no two neighbouring pixels alike
    for (int x = 300; x < 460; ++x) {
      // One step in x adds 7 and one step in y adds 13; neither is a multiple of 5, so the
      // remainder changes and neighbouring pixels differ in red and green.
      const auto level = std::uint8_t((x * 7 + y * 13) % 5 * 50);
      canvas.fill({x, y, x + 1, y + 1}, {level, std::uint8_t(255 - level), std::uint8_t(x % 256)});
    }
  }

  const std::vector<PixelBox> pictures = picturesOf(canvas);

  ASSERT_GE(pictures.size(), 2u);
  // The emoji is met before the photo's pixels, so its box comes first.
  EXPECT_EQ(pictures.front(), (PixelBox{90, 36, 115, 61})) << "the emoji, the first glyph met";
  EXPECT_TRUE(isInPicture(pictures, {100, 45, 104, 50}));
  EXPECT_TRUE(isInPicture(pictures, {360, 240, 370, 250})) << "the middle of the photo";
  EXPECT_FALSE(isInPicture(pictures, {40, 40, 43, 60})) << "a letter";
  EXPECT_FALSE(isInPicture(pictures, {500, 350, 520, 370}));
}

TEST(PicturesTest, LettersAloneHoldNoPicture) {
  Canvas canvas(600, 200, kWhite);
  canvas.letters(20, 40, 8, kBlack);
  canvas.strokes(20, 100, 8, kBlue);

  EXPECT_TRUE(picturesOf(canvas).empty());
}

TEST(PicturesTest, APictureHoldsWhatLiesAtItsMiddle) {
  const std::vector<PixelBox> pictures{{10, 10, 50, 50}};
  struct Case {
    PixelBox box;
    bool isIn;
  };
  // The middles of these boxes are (25, 25), (30, 30), (60, 60), (50, 50) and (10, 10); only (60,
  // 60) and (50, 50) lie outside 10 to 50, because 50 is an excluded edge.
  const Case cases[] = {
      {{20, 20, 30, 30}, true},
      {{0, 0, 60, 60}, true},    // larger, but centred on it
      {{40, 40, 80, 80}, false},  // overlapping, its middle outside
      {{49, 49, 51, 51}, false},  // the middle on the excluded right and bottom edges
      {{10, 10, 11, 11}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(isInPicture(pictures, c.box), c.isIn);
  // An empty list of pictures holds nothing.
  EXPECT_FALSE(isInPicture({}, {20, 20, 30, 30}));
}

}  // namespace
}  // namespace lumeno::screenshot
