#pragma once
// The second stage of reading a screenshot: the ink on each surface, and the glyphs it forms.
//
// Every pixel off a surface has ink: how far its colour lies from its surface's colour, so that
// light text on a blue bubble and dark text on a grey one are ink alike. Pixels of enough ink that
// touch (8-connected) on one plane make a glyph: a letter, a piece of one, a dot, an icon.

#include <array>
#include <cstdint>
#include <vector>

#include "screenshot/pixel_box.h"
#include "screenshot/rgb_image.h"
#include "screenshot/surface_map.h"

namespace lumeno::screenshot {

struct Glyph {
  // A glyph with at least this share (percent) of its pixels beside a seam lies along an edge.
  static constexpr int kEdgePercent = 50;

  PixelBox box = kEmptyBox;
  int pixels = 0;
  int plane = -1;
  int strongestInk = 0;
  std::array<std::uint8_t, 3> colour{};  // of its strongest pixel
  int edgePixels = 0;                    // pixels that touch a seam or a surface of another plane

  // Lies along a seam or another surface: a compression ripple beside a bubble's edge, not a
  // letter, which may touch one only where a stroke ends.
  bool isAtEdge() const { return edgePixels * 100 >= pixels * kEdgePercent; }
  bool isSolid() const { return pixels * 100 >= box.width() * box.height() * 75; }
  // A single upright stroke (l, I, 1 at small sizes): anti-aliasing keeps it paler than its text.
  bool isHairline() const { return box.width() * 4 <= box.height(); }
};

// Glyphs that belong together (a line, a row, a word): indices into GlyphMap::glyphs.
using GlyphGroup = std::vector<int>;

struct GlyphMap {
  int width = 0;  // of the image, in pixels
  // Each pixel's distance from its surface's colour; 0 on surfaces, seams and orphans.
  std::vector<std::uint8_t> ink;
  std::vector<int> glyphOf;  // each pixel's glyph, or -1
  std::vector<Glyph> glyphs;
  // By plane: the least ink that counts. Pale text on a pale bubble (white on lavender) never
  // reaches kInkContrast after compression: on a plane whose strongest ink is weak, ink counts
  // from a share of that strongest ink.
  std::vector<int> inkThresholds;
};

// The glyphs in the order their first pixel is met, row by row. An empty map gives none.
GlyphMap findGlyphs(const RgbImage& image, const SurfaceMap& surfaces);

// Letters shorter than this are unreadable: such marks are specks, dots or commas.
inline constexpr int kMinLetterHeight = 4;
// No glyph of text is more than this many times as tall or wide as the image's typical glyph.
inline constexpr int kMaxGlyphSize = 6;

// A glyph at least half as tall as the image's typical glyph (the median height of all its
// glyphs); dots, commas and specks are not.
inline bool isLetterSized(const Glyph& glyph, int typicalHeight) {
  const int height = glyph.box.height();
  return height >= kMinLetterHeight && height * 2 >= typicalHeight;
}

// The median height of a group's glyphs (not empty).
int medianHeight(const std::vector<Glyph>& glyphs, const GlyphGroup& group);
// The box that holds a group's glyphs.
PixelBox extent(const std::vector<Glyph>& glyphs, const GlyphGroup& group);

}  // namespace lumeno::screenshot
