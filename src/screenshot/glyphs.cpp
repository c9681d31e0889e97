/*
 * Turns a surface map into glyphs in four steps, each needing the one before. First it packs
 * per-region plane lookups. Then it measures each ink pixel's distance from its host surface's
 * colour and derives a per-plane ink threshold from the strongest ink. Last, it floods 8-connected
 * pixels over that threshold on one plane into glyphs, counting how many sit beside seams or
 * surfaces of other planes. medianHeight and extent then summarise groups of the resulting glyphs.
 */
#include "screenshot/glyphs.h"

#include <algorithm>

namespace lumeno::screenshot {
namespace {

// On a plane whose strongest ink is weak, this share (percent) of it is ink, down to this much.
constexpr int kFaintInkPercent = 60;
// Strongest ink of 40 gives 40 * 60 / 100 = 24, which is raised to this floor of 28; a strong
// plane's share is capped at kInkContrast.
constexpr int kFaintestInk = 28;

class GlyphFinder {
 public:
  GlyphFinder(const RgbImage& image, const SurfaceMap& surfaces)
      : image_(image), surfaces_(surfaces), width_(image.width), height_(image.height) {}

  // Consumes the finder; each step reads what the step before it filled in.
  GlyphMap run() && {
    map_.width = width_;
    packRegions();
    measureInk();
    map_.inkThresholds = inkThresholds();
    traceGlyphs();
    return std::move(map_);
  }

 private:
  // Kept apart from -1 so that edge checks can tell a seam from an ink or orphan region.
  static constexpr int kSeam = -2;
  // What the scans over every pixel ask of its region, packed tightly.
  void packRegions() {
    const auto& regions = surfaces_.regions;
    inkPlane_.assign(regions.size(), -1);
    edgePlane_.assign(regions.size(), -1);
    for (std::size_t r = 0; r < regions.size(); ++r) {
      const Region& region = regions[r];
      // Only regions that are neither surface nor seam and have a host carry ink; orphans stay -1.
      if (!region.isSurface && !region.isSeam && region.host >= 0)
        inkPlane_[r] = regions[region.host].plane;
      if (region.isSurface) edgePlane_[r] = region.plane;
      if (region.isSeam) edgePlane_[r] = kSeam;
    }
  }

  const std::uint8_t* pixel(int i) const { return image_.pixels.data() + 3 * std::size_t(i); }
  // The plane of pixel i's ink, or -1 (surface and seam pixels, orphans).
  int inkPlaneOf(int i) const { return inkPlane_[surfaces_.regionOf[i]]; }

  void measureInk() {
    const auto& regions = surfaces_.regions;
    map_.ink.assign(surfaces_.regionOf.size(), 0);
    for (int i = 0; i < int(surfaces_.regionOf.size()); ++i) {
      const int r = surfaces_.regionOf[i];
      if (inkPlane_[r] < 0) continue;
      map_.ink[i] = std::uint8_t(channelDistance(pixel(i), regions[regions[r].host].colour.data()));
    }
  }

  std::vector<int> inkThresholds() const {
    // Sized by region count because a plane number is the index of a region.
    std::vector<int> strongest(surfaces_.regions.size(), 0);
    for (int i = 0; i < int(map_.ink.size()); ++i) {
      if (map_.ink[i] > 0)
        strongest[inkPlaneOf(i)] = std::max<int>(strongest[inkPlaneOf(i)], map_.ink[i]);
    }
    for (int& ink : strongest)
      ink = std::clamp(ink * kFaintInkPercent / 100, kFaintestInk, kInkContrast);
    return strongest;
  }

  void traceGlyphs() {
    const std::vector<std::uint8_t>& ink = map_.ink;
    std::vector<int>& glyphOf = map_.glyphOf;
    glyphOf.assign(ink.size(), -1);
    std::vector<std::uint8_t> isInk(ink.size(), 0);
    for (std::size_t i = 0; i < ink.size(); ++i)
      isInk[i] = ink[i] > 0 && ink[i] >= map_.inkThresholds[inkPlaneOf(int(i))];
    std::vector<int> stack;
    for (int start = 0; start < int(ink.size()); ++start) {
      if (!isInk[start] || glyphOf[start] >= 0) continue;
      const int id = int(map_.glyphs.size());
      Glyph glyph;
      glyph.plane = inkPlaneOf(start);
      // A pixel is claimed when pushed, not when popped, so it enters the stack at most once.
      glyphOf[start] = id;
      stack.push_back(start);
      while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const int y = i / width_, x = i - y * width_;
        include(glyph.box, x, y);
        ++glyph.pixels;
        if (ink[i] > glyph.strongestInk) {
          glyph.strongestInk = ink[i];
          std::copy_n(pixel(i), 3, glyph.colour.begin());
        }
        bool isByEdge = false;
        for (int ny = std::max(0, y - 1); ny <= std::min(height_ - 1, y + 1); ++ny) {
          for (int nx = std::max(0, x - 1); nx <= std::min(width_ - 1, x + 1); ++nx) {
            const int n = ny * width_ + nx;
            const int edge = edgePlane_[surfaces_.regionOf[n]];
            // The pixel's own region has no edge plane, so only neighbours can set this.
            isByEdge = isByEdge || edge == kSeam || (edge >= 0 && edge != glyph.plane);
            // Ink of another plane, even if touching, starts its own glyph.
            if (isInk[n] && glyphOf[n] < 0 && inkPlaneOf(n) == glyph.plane) {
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
  std::vector<int> inkPlane_;   // by region: the plane its ink lies on, or -1
  std::vector<int> edgePlane_;  // by region: a surface's plane, kSeam for a seam, or -1
};

}  // namespace

GlyphMap findGlyphs(const RgbImage& image, const SurfaceMap& surfaces) {
  // With no regions the map is empty and its width stays 0.
  if (surfaces.regions.empty()) return {};
  return GlyphFinder(image, surfaces).run();
}

int medianHeight(const std::vector<Glyph>& glyphs, const GlyphGroup& group) {
  std::vector<int> heights;
  for (int id : group) heights.push_back(glyphs[id].box.height());
  // Takes the upper middle of an even count: heights 3, 5, 7, 9 give 7; an empty group must not be
  // passed.
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  return heights[heights.size() / 2];
}

PixelBox extent(const std::vector<Glyph>& glyphs, const GlyphGroup& group) {
  // An empty group returns kEmptyBox unchanged.
  PixelBox box = kEmptyBox;
  for (int id : group) {
    include(box, glyphs[id].box.left, glyphs[id].box.top);
    // Right and bottom are exclusive, so the last pixel inside is one less.
    include(box, glyphs[id].box.right - 1, glyphs[id].box.bottom - 1);
  }
  return box;
}

}  // namespace lumeno::screenshot
