#include "screenshot/pictures.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace lumeno::screenshot {
namespace {

// A cell with at least this share (percent) of its pixels off every surface is busy; busy cells
// at least this many across and down are a photo.
constexpr int kBusyPercent = 60;
constexpr int kPhotoCells = 3;
// A glyph pixel this far (largest channel difference) from every blend of its surface's colour
// and the glyph's ink colour has a third colour: letters have one ink, emoji and photos many.
constexpr int kOtherColour = 64;

class PictureFinder {
 public:
  PictureFinder(const RgbImage& image, const SurfaceMap& surfaces, const GlyphMap& glyphs,
                int typicalHeight)
      : image_(image),
        width_(image.width),
        height_(image.height),
        surfaces_(surfaces),
        labels_(surfaces.regionOf),
        regions_(surfaces.regions),
        glyphOf_(glyphs.glyphOf),
        glyphs_(glyphs.glyphs),
        typicalHeight_(typicalHeight) {}

  std::vector<PixelBox> run(const GlyphGroup& candidates) && {
    for (int id : candidates) {
      if (isPicture(id)) pictures_.push_back(glyphs_[id].box);
    }
    findPhotos();
    return std::move(pictures_);
  }

 private:
  const std::uint8_t* pixel(int i) const { return image_.pixels.data() + 3 * std::size_t(i); }
  int hostOf(int i) const { return regions_[labels_[i]].host; }

  // The share of a glyph's pixels, in percent, that have a colour of their own: neither the
  // surface's, nor the ink's, nor a blend of the two.
  int otherColourPercent(int id) const {
    const Glyph& glyph = glyphs_[id];
    int others = 0;
    for (int y = glyph.box.top; y < glyph.box.bottom; ++y) {
      for (int x = glyph.box.left; x < glyph.box.right; ++x) {
        const int i = y * width_ + x;
        if (glyphOf_[i] != id) continue;
        const std::uint8_t* surface = regions_[hostOf(i)].colour.data();
        std::array<int, 3> ink{}, here{};
        int along = 0, length = 0;
        for (int c = 0; c < 3; ++c) {
          ink[c] = glyph.colour[c] - surface[c];
          here[c] = pixel(i)[c] - surface[c];
          along += ink[c] * here[c];
          length += ink[c] * ink[c];
        }
        const double t = length > 0 ? std::clamp(double(along) / length, 0.0, 1.0) : 0.0;
        int offset = 0;
        for (int c = 0; c < 3; ++c) offset = std::max(offset, std::abs(here[c] - int(t * ink[c])));
        others += offset > kOtherColour;
      }
    }
    return others * 100 / std::max(1, glyph.pixels);
  }

  // The share of a glyph's pixels, in percent, that lie deep inside it: a square of 2 * depth + 1
  // pixels around them is all the glyph's own. Strokes of letters are thinner than that; filled
  // shapes (an emoji, an avatar's disc, the wedges of a status bar) are not.
  int corePercent(int id, int depth) const {
    const Glyph& glyph = glyphs_[id];
    const int w = glyph.box.width(), h = glyph.box.height();
    // Summed area of the glyph's pixels, one row and column of zeros in front.
    std::vector<int> sums(std::size_t(w + 1) * (h + 1), 0);
    auto sum = [&](int x, int y) -> int& { return sums[std::size_t(y) * (w + 1) + x]; };
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool isOwn = glyphOf_[(glyph.box.top + y) * width_ + glyph.box.left + x] == id;
        sum(x + 1, y + 1) = int(isOwn) + sum(x, y + 1) + sum(x + 1, y) - sum(x, y);
      }
    }
    const int side = 2 * depth + 1;
    int core = 0;
    for (int y = 0; y + side <= h; ++y) {
      for (int x = 0; x + side <= w; ++x)
        core += sum(x + side, y + side) - sum(x, y + side) - sum(x + side, y) + sum(x, y) ==
                side * side;
    }
    return core * 100 / std::max(1, glyph.pixels);
  }

  // Pictures among the glyphs: an emoji, an avatar's disc, a small photo, a filled icon, all of
  // them compact. Letters are small, or drawn with thin strokes, in one colour.
  bool isPicture(int id) const {
    const Glyph& glyph = glyphs_[id];
    const int narrowSide = std::min(glyph.box.width(), glyph.box.height());
    const int wideSide = std::max(glyph.box.width(), glyph.box.height());
    if (narrowSide * 10 < typicalHeight_ * 8 || wideSide > 2 * narrowSide) return false;
    return corePercent(id, std::max(1, typicalHeight_ * 3 / 10)) >= 5 ||
           otherColourPercent(id) >= 20;
  }

  // Photos: wide stretches with no surface in them. Text always lies on one, so in a cell of two
  // lines' height around text most pixels are surface; in a photo few are. Rows of text in a
  // busy face may fill a cell or two, never an area several cells across and down.
  void findPhotos() {
    const int cell = std::max(4, 2 * typicalHeight_);
    const int columns = (width_ + cell - 1) / cell, rows = (height_ + cell - 1) / cell;
    std::vector<int> busy(std::size_t(columns) * rows, 0);
    const std::vector<std::uint8_t> isSurface = surfaceFlags(surfaces_);
    for (int y = 0; y < height_; ++y) {
      const int* labels = labels_.data() + std::size_t(y) * width_;
      int* counts = busy.data() + std::size_t(y / cell) * columns;
      for (int column = 0; column < columns; ++column) {
        for (int x = column * cell; x < std::min(width_, (column + 1) * cell); ++x)
          counts[column] += !isSurface[labels[x]];
      }
    }
    for (int& count : busy) count = count * 100 >= cell * cell * kBusyPercent ? 1 : 0;
    std::vector<int> stack;
    for (int start = 0; start < int(busy.size()); ++start) {
      if (busy[start] != 1) continue;
      PixelBox area = kEmptyBox;
      int cells = 0;
      busy[start] = 2;
      stack.push_back(start);
      while (!stack.empty()) {
        const int c = stack.back();
        stack.pop_back();
        const int cx = c % columns, cy = c / columns;
        include(area, cx, cy);
        ++cells;
        for (auto [nx, ny] : {std::pair(cx - 1, cy), {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}}) {
          if (nx < 0 || ny < 0 || nx >= columns || ny >= rows) continue;
          if (busy[std::size_t(ny) * columns + nx] == 1) {
            busy[std::size_t(ny) * columns + nx] = 2;
            stack.push_back(ny * columns + nx);
          }
        }
      }
      if (area.width() >= kPhotoCells && area.height() >= kPhotoCells &&
          cells * 2 >= area.width() * area.height())
        pictures_.push_back({area.left * cell, area.top * cell, std::min(width_, area.right * cell),
                             std::min(height_, area.bottom * cell)});
    }
  }

  const RgbImage& image_;
  int width_;
  int height_;
  const SurfaceMap& surfaces_;
  const std::vector<int>& labels_;
  const std::vector<Region>& regions_;
  const std::vector<int>& glyphOf_;
  const std::vector<Glyph>& glyphs_;
  int typicalHeight_;
  std::vector<PixelBox> pictures_;
};

}  // namespace

std::vector<PixelBox> findPictures(const RgbImage& image, const SurfaceMap& surfaces,
                                   const GlyphMap& glyphs, const GlyphGroup& candidates,
                                   int typicalHeight) {
  return PictureFinder(image, surfaces, glyphs, typicalHeight).run(candidates);
}

bool isInPicture(const std::vector<PixelBox>& pictures, const PixelBox& box) {
  return std::any_of(pictures.begin(), pictures.end(), [&](const PixelBox& picture) {
    const int x = (box.left + box.right) / 2, y = (box.top + box.bottom) / 2;
    return x >= picture.left && x < picture.right && y >= picture.top && y < picture.bottom;
  });
}

}  // namespace lumeno::screenshot
