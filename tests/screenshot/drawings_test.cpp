#include "screenshot/drawings.h"

#include <gtest/gtest.h>

#include "canvas.h"

namespace lumeno::screenshot {
namespace {

// Whether the glyphs inside `area` are a drawing, on a canvas whose other glyphs set the typical
// glyph height (a message of strokes 20 tall).
bool isDrawingAt(const Canvas& canvas, PixelBox area) {
  const SurfaceMap surfaces = mapSurfaces(canvas.image());
  const GlyphMap glyphs = findGlyphs(canvas.image(), surfaces);
  GlyphGroup all, line;
  for (int id = 0; id < int(glyphs.glyphs.size()); ++id) {
    const PixelBox& box = glyphs.glyphs[id].box;
    all.push_back(id);
    if (box.left >= area.left && box.right <= area.right && box.top >= area.top &&
        box.bottom <= area.bottom)
      line.push_back(id);
  }
  EXPECT_FALSE(line.empty());
  return !line.empty() && isDrawing(surfaces, glyphs, line, medianHeight(glyphs.glyphs, all));
}

TEST(DrawingsTest, IconsAvatarsAndLoneMarksAreDrawnAndWordsAreNot) {
  struct Case {
    const char* name;
    void (*draw)(Canvas&);  // in the area from (0, 100) to (200, 200)
    bool isDrawing;
  };
  const Case cases[] = {
      {"a line of letters", [](Canvas& c) { c.letters(20, 140, 6, kBlack); }, false},
      {"initials on a round avatar",
       [](Canvas& c) {
         c.disc(40, 150, 30, kPurple);
         c.fill({26, 140, 38, 143}, kWhite);  // T
         c.fill({30, 140, 33, 161}, kWhite);
         c.fill({42, 140, 45, 161}, kWhite);  // L
         c.fill({42, 158, 54, 161}, kWhite);
       },
       true},
      {"a short word on a small bubble taller than wide",
       [](Canvas& c) {
         c.fill({20, 110, 84, 185}, kPurple);
         c.fill({40, 136, 43, 159}, kWhite);  // H
         c.fill({52, 136, 55, 159}, kWhite);
         c.fill({43, 146, 52, 149}, kWhite);
         c.fill({61, 136, 64, 159}, kWhite);  // an i whose dot ran into its stem
       },
       false},
      {"a ring around a symbol",
       [](Canvas& c) {
         c.disc(60, 150, 14, kBlue);
         c.disc(60, 150, 11, kWhite);
         c.fill({59, 145, 62, 157}, kBlue);
       },
       true},
      {"a link's underline, run into the letters that reach down to it",
       [](Canvas& c) {
         c.fill({40, 131, 140, 134}, kBlue);
         for (int x : {50, 80, 110}) c.fill({x, 112, x + 3, 131}, kBlue);  // down to it
         c.fill({65, 115, 68, 128}, kBlue);                                // clear of it
       },
       false},
      {"a back chevron",
       [](Canvas& c) {
         for (int i = 0; i < 14; ++i) c.fill({60 - i / 2, 140 + i, 64 - i / 2, 141 + i}, kBlack);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(600, 240, kWhite);
    canvas.fill({300, 20, 500, 70}, kGrey);  // a message, which sets the size of a letter
    canvas.strokes(320, 35, 8, kBlack);
    c.draw(canvas);

    EXPECT_EQ(isDrawingAt(canvas, {0, 100, 200, 200}), c.isDrawing);
  }
}

TEST(DrawingsTest, ASmallBoldWordIsNoRowOfFilledShapesButWedgesAre) {
  struct Case {
    const char* name;
    void (*draw)(Canvas&);
    bool isDrawing;
  };
  const Case cases[] = {
      {"a bold h and i as thick as they are small",
       [](Canvas& c) {
         c.fill({40, 100, 43, 111}, kBlack);  // h: its stem, shoulder and leg
         c.fill({43, 104, 46, 106}, kBlack);
         c.fill({44, 106, 46, 111}, kBlack);
         c.fill({49, 100, 52, 102}, kBlack);  // i: its dot and stem
         c.fill({49, 103, 52, 111}, kBlack);
       },
       false},
      {"two wedges of a status bar",
       [](Canvas& c) {
         c.wedge({40, 100, 52, 112}, false, kBlack);
         c.wedge({56, 100, 68, 112}, true, kBlack);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(400, 200, kWhite);
    for (int i = 0; i < 12; ++i)  // a message in a small face: letters 8 tall
      canvas.fill({200 + 6 * i, 20, 202 + 6 * i, 28}, kBlack);
    c.draw(canvas);

    EXPECT_EQ(isDrawingAt(canvas, {0, 90, 150, 150}), c.isDrawing);
  }
}

}  // namespace
}  // namespace lumeno::screenshot
