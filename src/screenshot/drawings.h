#pragma once
// Lines of glyphs that are drawn rather than written, and so are no text: icons (a ring around a
// symbol, a battery, signal bars, the wedges of a status bar), an avatar's initials, a lone mark
// (a chevron, a key, a receipt's ticks), specks (a waveform, a wallpaper), a drawing's strokes.

#include "screenshot/glyphs.h"
#include "screenshot/surface_map.h"

namespace lumeno::screenshot {

// `line` is one line of glyphs as cut (not empty); `typicalHeight` the median glyph height of the
// whole image.
bool isDrawing(const SurfaceMap& surfaces, const GlyphMap& glyphs, const GlyphGroup& line,
               int typicalHeight);

}  // namespace lumeno::screenshot
