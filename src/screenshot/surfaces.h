#pragma once
// The flat surfaces of a screenshot: page background, app bars, chat bubbles, keys, fields.
//
// A surface is a large run of neighbouring pixels of one colour (within compression noise).
// Surfaces whose colours lie close together and that touch (the bands of a gradient, a pale bubble
// on white) form one plane: text may run across them.

#include <array>
#include <cstdint>
#include <vector>

#include "screenshot/pixel_box.h"
#include "screenshot/rgb_image.h"

namespace lumeno::screenshot {

struct SurfaceTolerance {
  // Neighbouring pixels whose largest channel difference is at most this lie on one surface: wide
  // enough for JPEG noise and faint wallpaper patterns, narrow enough that glyph edges break it.
  int step = 10;
  // ... and no pixel of a surface lies further than this from the colour where it was first seen.
  // Text reading takes a pale bubble on white for one surface; telling bubbles apart needs less.
  int spread = 16;
};

struct Surface {
  PixelBox box;                          // the extent of its pixels
  std::array<std::uint8_t, 3> colour{};  // mean RGB
  int area = 0;    // its own pixels: what lies on it (text, icons) is not counted
  int plane = -1;  // surfaces of one plane share this number
};

// In the order found: top to bottom by the first pixel of each. An image that findTextBlocks
// refuses for its size, or too busy to have surfaces, gives none.
std::vector<Surface> findSurfaces(const RgbImage& image, SurfaceTolerance tolerance = {});

}  // namespace lumeno::screenshot
