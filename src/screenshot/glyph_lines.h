#pragma once
// The third stage of reading a screenshot: the glyphs of one plane cut into lines of text.
//
// Glyphs are cut into rows at every blank row between them, and rows into pieces wherever a wide
// gap separates glyphs (the clock and the icons of a status bar), the ink changes colour after a
// space (a grey time after a message), or a smaller face follows a wide space (a time printed
// inside a bubble after the message), until no piece splits further. A picture on a row's
// baseline between two of its glyphs (an emoji between words) is no gap: only the blank on either
// side of it is, so the words on both sides stay one line.

#include <vector>

#include "screenshot/glyphs.h"
#include "screenshot/pixel_box.h"

namespace lumeno::screenshot {

// Between glyphs, a gap of at least this many tenths of the line's glyph height is a space: the
// gaps between letters of a word are narrower, word spaces wider.
inline constexpr int kWordGapTenths = 4;

// The lines of a group of glyphs that lie on one plane, top to bottom; `typicalHeight` is the
// median glyph height of the whole image. `pictures` holds those left out of the glyphs; a shape
// of one other colour between two words of one ink and face (an emoji drawn in one colour) is
// added to them, and its glyphs are in no line. Rows of marks alone (dots, specks) far from any
// row of letters are lines of their own, for the caller to drop.
std::vector<GlyphGroup> cutIntoLines(const std::vector<Glyph>& glyphs, GlyphGroup onePlane,
                                     int typicalHeight, std::vector<PixelBox>& pictures);

}  // namespace lumeno::screenshot
