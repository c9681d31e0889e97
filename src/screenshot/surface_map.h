#pragma once
// The first stage of reading a screenshot: every pixel sorted into a region of one colour, the
// large regions taken for surfaces, surfaces of near colours that touch joined into planes, and
// every small region (a piece of a glyph, an icon, a blended edge) set on the surface it lies on.

#include <array>
#include <cstdint>
#include <vector>

#include "screenshot/pixel_box.h"
#include "screenshot/rgb_image.h"
#include "screenshot/surfaces.h"

namespace lumeno::screenshot {

// A run of pixels of one colour (within tolerance). Large ones are surfaces; small ones are pieces
// of glyphs, of icons, or seams where two surfaces meet.
struct Region {
  int area = 0;
  PixelBox box = kEmptyBox;
  std::array<std::uint32_t, 3> colourSum{};  // fits: at most kMaxAnalysedPixels of 255 each
  std::array<std::uint8_t, 3> colour{};      // mean RGB
  bool isSurface = false;
  bool isSeam = false;  // touches two surfaces: an anti-aliased edge between them, not ink
  int host = -1;        // the surface a small region lies on; -1 when it touches none
  int plane = -1;       // a surface's plane: the first surface of it, as found
};

// A pixel at least this far (largest channel difference) from its surface's colour is ink; two
// surfaces nearer than this in colour are never ink on one another.
inline constexpr int kInkContrast = 48;

struct SurfaceMap {
  int width = 0;
  int height = 0;
  std::vector<int> regionOf;  // the region of each pixel, row by row
  std::vector<Region> regions;
  std::vector<PixelBox> planeBoxes;  // each plane's extent, indexed by plane

  // The surface that pixel i lies on, or -1 (a surface's own pixels and orphans have none).
  int hostOf(int i) const { return regions[regionOf[i]].host; }
  // The plane that pixel i's ink lies on, or -1 for surface pixels and orphans.
  int planeOf(int i) const {
    const int host = hostOf(i);
    return host < 0 ? -1 : regions[host].plane;
  }
};

// An empty map (no regions) for an image without pixels, one that is not analysed for its size,
// or one so busy that most of its pixels stand alone, like noise: it holds no readable text, and
// its regions would cost far more memory than its pixels.
SurfaceMap mapSurfaces(const RgbImage& image, SurfaceTolerance tolerance = {});

// Whether each region is a surface, by region, packed tightly for scans over every pixel.
std::vector<std::uint8_t> surfaceFlags(const SurfaceMap& map);

}  // namespace lumeno::screenshot
