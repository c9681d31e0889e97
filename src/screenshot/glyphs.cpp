#include "screenshot/glyphs.h"

#include <algorithm>

namespace lumeno::screenshot {
namespace {

// On a plane whose strongest ink is weak, this share (percent) of it is ink, down to this much.
constexpr int kFaintInkPercent = 60;
constexpr int kFaintestInk = 28;

class GlyphFinder {
 public:
  GlyphFinder(const RgbImage& image, const SurfaceMap& surfaces)
      : image_(image), surfaces_(surfaces), width_(image.width), height_(image.height) {}

  GlyphMap run() && {
    map_.width = width_;
    measureInk();
    map_.inkThresholds = inkThresholds();
    traceGlyphs();
    return std::move(map_);
  }

 private:
  const std::uint8_t* pixel(int i) const { return image_.pixels.data() + 3 * std::size_t(i); }
  int planeOf(int i) const { return surfaces_.planeOf(i); }

  void measureInk() {
    const auto& regions = surfaces_.regions;
    map_.ink.assign(surfaces_.regionOf.size(), 0);
    for (int i = 0; i < int(surfaces_.regionOf.size()); ++i) {
      const Region& region = regions[surfaces_.regionOf[i]];
      if (region.isSurface || region.isSeam || region.host < 0) continue;
      map_.ink[i] = std::uint8_t(channelDistance(pixel(i), regions[region.host].colour.data()));
    }
  }

  std::vector<int> inkThresholds() const {
    std::vector<int> strongest(surfaces_.regions.size(), 0);
    for (int i = 0; i < int(map_.ink.size()); ++i) {
      if (map_.ink[i] > 0)
        strongest[planeOf(i)] = std::max<int>(strongest[planeOf(i)], map_.ink[i]);
    }
    for (int& ink : strongest)
      ink = std::clamp(ink * kFaintInkPercent / 100, kFaintestInk, kInkContrast);
    return strongest;
  }

  void traceGlyphs() {
    const std::vector<std::uint8_t>& ink = map_.ink;
    std::vector<int>& glyphOf = map_.glyphOf;
    glyphOf.assign(ink.size(), -1);
    auto isInk = [&](int i) { return ink[i] > 0 && ink[i] >= map_.inkThresholds[planeOf(i)]; };
    std::vector<int> stack;
    for (int start = 0; start < int(ink.size()); ++start) {
      if (!isInk(start) || glyphOf[start] >= 0) continue;
      const int id = int(map_.glyphs.size());
      Glyph glyph;
      glyph.plane = planeOf(start);
      glyphOf[start] = id;
      stack.push_back(start);
      while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const int x = i % width_, y = i / width_;
        include(glyph.box, x, y);
        ++glyph.pixels;
        if (ink[i] > glyph.strongestInk) {
          glyph.strongestInk = ink[i];
          std::copy_n(pixel(i), 3, glyph.colour.begin());
        }
        bool isByEdge = false;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_) continue;
            const int n = ny * width_ + nx;
            const Region& region = surfaces_.regions[surfaces_.regionOf[n]];
            isByEdge =
                isByEdge || region.isSeam || (region.isSurface && region.plane != glyph.plane);
            if (isInk(n) && glyphOf[n] < 0 && planeOf(n) == glyph.plane) {
              glyphOf[n] = id;
              stack.push_back(n);
            }
          }
        }
        glyph.edgePixels += isByEdge;
      }
      map_.glyphs.push_back(glyph);
    }
  }

  const RgbImage& image_;
  const SurfaceMap& surfaces_;
  int width_;
  int height_;
  GlyphMap map_;
};

}  // namespace

GlyphMap findGlyphs(const RgbImage& image, const SurfaceMap& surfaces) {
  if (surfaces.regions.empty()) return {};
  return GlyphFinder(image, surfaces).run();
}

int medianHeight(const std::vector<Glyph>& glyphs, const GlyphGroup& group) {
  std::vector<int> heights;
  for (int id : group) heights.push_back(glyphs[id].box.height());
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  return heights[heights.size() / 2];
}

PixelBox extent(const std::vector<Glyph>& glyphs, const GlyphGroup& group) {
  PixelBox box = kEmptyBox;
  for (int id : group) {
    include(box, glyphs[id].box.left, glyphs[id].box.top);
    include(box, glyphs[id].box.right - 1, glyphs[id].box.bottom - 1);
  }
  return box;
}

}  // namespace lumeno::screenshot
