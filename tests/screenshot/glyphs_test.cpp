/*
 * Checks that findGlyphs turns an image and its SurfaceMap into a GlyphMap, which holds a
 * per-pixel ink value, a per-pixel glyph index (-1 for none), a per-plane ink threshold and a list
 * of glyphs, each with its box, pixel count, plane and colour. Each test draws on a Canvas and
 * runs mapSurfaces before findGlyphs, because the glyphs take their planes from that map. The last
 * test checks medianHeight and extent over a group of glyph indices.
 */
#include "screenshot/glyphs.h"

#include <gtest/gtest.h>

#include "canvas.h"

namespace lumeno::screenshot {
namespace {

TEST(GlyphsTest, InkIsTheDistanceFromTheSurfaceAndEachStrokeIsAGlyph) {
  Canvas canvas(400, 200, kWhite);
  canvas.fill({200, 20, 380, 80}, kBlue);
  canvas.strokes(220, 40, 3, kWhite);  // light text on his bubble
  canvas.strokes(40, 130, 2, kBlack);  // dark text on the page
  const SurfaceMap surfaces = mapSurfaces(canvas.image());

  const GlyphMap map = findGlyphs(canvas.image(), surfaces);

  // Five glyphs: the three strokes on the bubble and the two on the page.
  ASSERT_EQ(map.glyphs.size(), 5u);
  EXPECT_EQ(map.width, 400);
  EXPECT_EQ(map.ink[50 * 400 + 221], 245) << "white on blue: the red channel's distance";
  EXPECT_EQ(map.ink[140 * 400 + 41], 255);
  EXPECT_EQ(map.ink[30 * 400 + 210], 0) << "the bubble itself";
  EXPECT_EQ(map.glyphOf[30 * 400 + 210], -1);
  // In the order met, row by row: the bubble's strokes first.
  const int bubblePlane = surfaces.planeOf(50 * 400 + 221);
  // Each bubble stroke is 3 wide and 20 tall, so it has 60 pixels, and the strokes are 9 apart, so
  // glyph k starts at x 220 + 9k.
  for (int k = 0; k < 3; ++k) {
    const Glyph& glyph = map.glyphs[k];
    EXPECT_EQ(glyph.box, (PixelBox{220 + 9 * k, 40, 223 + 9 * k, 60}));
    EXPECT_EQ(glyph.pixels, 60);
    EXPECT_EQ(glyph.plane, bubblePlane);
    EXPECT_EQ(glyph.colour, kWhite);
    EXPECT_FALSE(glyph.isAtEdge());
    EXPECT_EQ(map.glyphOf[50 * 400 + 221 + 9 * k], k);
  }
  // Glyph 3 is the first stroke on the page, which lies on the white plane.
  EXPECT_NE(map.glyphs[3].plane, bubblePlane);
}

TEST(GlyphsTest, OnAPlaneOfFaintInkAShareOfItsStrongestInkCounts) {
  Canvas canvas(400, 200, kWhite);
  canvas.letters(20, 20, 2, kBlack);
  canvas.fill({100, 80, 300, 140}, {205, 215, 230});  // text 40 lighter: less than full ink
  canvas.strokes(120, 100, 2, {245, 250, 255});
  canvas.fill({200, 100, 203, 120}, {220, 230, 245});  // 15 lighter: compression noise
  const SurfaceMap surfaces = mapSurfaces(canvas.image());

  const GlyphMap map = findGlyphs(canvas.image(), surfaces);

  const int pale = surfaces.planeOf(110 * 400 + 121), page = surfaces.planeOf(30 * 400 + 21);
  EXPECT_EQ(map.inkThresholds[pale], 28) << "60% of 40, but never below the faintest ink";
  // The page's text is full black, so its plane keeps the default contrast.
  EXPECT_EQ(map.inkThresholds[page], kInkContrast);
  // The pale strokes stand 40 above their surface, which clears the threshold of 28, so they
  // become glyphs.
  EXPECT_GE(map.glyphOf[110 * 400 + 121], 0);
  EXPECT_GE(map.glyphOf[110 * 400 + 130], 0);
  // The patch stands only 15 above its surface, which is under 28.
  EXPECT_EQ(map.glyphOf[110 * 400 + 201], -1) << "faint marks stay no glyph";
}

TEST(GlyphsTest, ABubblesBlendedRimIsNoInk) {
  Canvas canvas(400, 200, kWhite);
  canvas.fill({100, 40, 300, 120}, kBlue);
  canvas.fill({99, 40, 100, 120}, {132, 190, 255});  // its blended rim: a seam
  canvas.strokes(40, 60, 1, kBlack);                 // a letter on the page

  const GlyphMap map = findGlyphs(canvas.image(), mapSurfaces(canvas.image()));

  // The rim column at x 99 gets no ink and no glyph, so the only glyph is the letter, a stroke 3
  // wide and 20 tall.
  EXPECT_EQ(map.ink[80 * 400 + 99], 0);
  EXPECT_EQ(map.glyphOf[80 * 400 + 99], -1);
  ASSERT_EQ(map.glyphs.size(), 1u);
  EXPECT_EQ(map.glyphs[0].box, (PixelBox{40, 60, 43, 80}));
}

TEST(GlyphsTest, AnEmptySurfaceMapHasNoGlyphs) {
  // A 0 by 0 image with an empty map gives empty glyph and ink vectors.
  const GlyphMap map = findGlyphs({0, 0, {}}, SurfaceMap{});
  EXPECT_TRUE(map.glyphs.empty());
  EXPECT_TRUE(map.ink.empty());
}

TEST(GlyphsTest, AGroupsMedianHeightAndExtent) {
  std::vector<Glyph> glyphs(3);
  glyphs[0].box = {10, 20, 15, 40};
  glyphs[1].box = {18, 30, 22, 40};
  glyphs[2].box = {25, 18, 30, 41};
  // The heights 20, 10 and 23 sort to 10, 20, 23, whose middle is 20; the extent is the union of
  // the boxes: left 10, top 18, right 30, bottom 41.
  EXPECT_EQ(medianHeight(glyphs, {0, 1, 2}), 20);
  EXPECT_EQ(medianHeight(glyphs, {1}), 10);
  EXPECT_EQ(extent(glyphs, {0, 1, 2}), (PixelBox{10, 18, 30, 41}));
  EXPECT_EQ(extent(glyphs, {1}), glyphs[1].box);
}

}  // namespace
}  // namespace lumeno::screenshot
