#pragma once
// Finds the single lines of text on a phone screenshot, each with its own polarity, before OCR.
//
// A screenshot is flat surfaces (page background, app bars, chat bubbles) with text on them. Every
// pixel that is not part of a surface belongs to the surface around it, and its ink is how far its
// colour lies from that surface's colour: light text on a blue bubble and dark text on a grey one
// both come out as dark ink on white paper. Ink is grouped into glyphs and glyphs into blocks of
// one line each, split wherever a wide gap separates them (the clock and the icons of a status bar)
// or a smaller face follows a wide space (a time printed after a message). Pictures among the
// glyphs (emoji, an avatar's disc, a filled icon) and photos are left out with all that lies inside
// them, and so are blocks that look like icons or avatars rather than text.
//
// The stages, each of its own: mapSurfaces (surface_map.h), findGlyphs (glyphs.h), findPictures
// (pictures.h), cutIntoLines (glyph_lines.h) and isDrawing (drawings.h); this last one paints the
// lines of text for reading.

#include <cstdint>
#include <vector>

#include "screenshot/pixel_box.h"
#include "screenshot/rgb_image.h"

namespace lumeno::screenshot {

// Where two words of a line meet: the blank columns between them.
struct WordGap {
  int x = 0;  // the first blank column, counted from the block's left edge
  int width = 0;
  friend bool operator==(const WordGap&, const WordGap&) = default;
};

struct TextBlock {
  PixelBox box;  // the ink's extent, in pixels of the source image
  // box-sized 8-bit grey image, row by row: 255 is paper, 0 full ink
  std::vector<std::uint8_t> ink;
  int glyphHeight = 0;            // median glyph height in pixels: about the x-height of the line
  std::vector<WordGap> wordGaps;  // left to right
};

// Blocks in reading order: top to bottom, then left to right. An image without text, or with more
// than kMaxAnalysedPixels pixels (shrink it first), gives no blocks.
std::vector<TextBlock> findTextBlocks(const RgbImage& image);

}  // namespace lumeno::screenshot
