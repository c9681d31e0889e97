#include "screenshot/text_blocks.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "screenshot/drawings.h"
#include "screenshot/glyph_lines.h"
#include "screenshot/glyphs.h"
#include "screenshot/pictures.h"
#include "screenshot/surface_map.h"

namespace lumeno::screenshot {
namespace {

// Specks smaller than this many pixels are compression noise, not glyphs.
constexpr int kMinGlyphPixels = 3;
// An upright bar at least this many tenths of the typical glyph height tall is a rule, no letter.
constexpr int kRuleTenths = 25;
// A line no taller than this (a time under a bubble on a small screen) is small text: its thin
// strokes and the dots of its colon never reach the ink's full strength, and are painted this
// many times darker than the stretch to its strongest ink, so that they survive when read.
constexpr int kSmallLineHeight = 10;
constexpr int kSmallLineDarkening = 2;
// A painted pixel at least half as dark as a block's strongest ink is part of a mark.
constexpr std::uint8_t kMarkLevel = 127;

// The last stage: lines of glyphs that are text, each painted as dark ink on white paper.
class BlockBuilder {
 public:
  BlockBuilder(const RgbImage& image, const SurfaceMap& surfaces, const GlyphMap& glyphs)
      : image_(image),
        surfaces_(surfaces),
        glyphMap_(glyphs),
        width_(image.width),
        regions_(surfaces.regions),
        ink_(glyphs.ink),
        glyphOf_(glyphs.glyphOf),
        glyphs_(glyphs.glyphs),
        inkThresholds_(glyphs.inkThresholds) {}

  std::vector<TextBlock> run() {
    std::vector<int> candidates;
    for (int id = 0; id < int(glyphs_.size()); ++id) {
      if (glyphs_[id].pixels >= kMinGlyphPixels && !glyphs_[id].isAtEdge())
        candidates.push_back(id);
    }
    if (candidates.empty()) return {};
    typicalHeight_ = medianHeight(candidates);
    // Pictures are left out with every glyph inside them (the pale parts of an emoji).
    pictures_ = findPictures(image_, surfaces_, glyphMap_, candidates, typicalHeight_);
    std::erase_if(candidates, [&](int id) { return isInPicture(glyphs_[id].box); });
    if (candidates.empty()) return {};
    // Anything far taller or wider than a letter is a frame or a drawing (an input field's
    // outline, a divider), never text; so is an upright bar taller than any letter (the rule
    // beside a quoted reply), which would join the lines beside it into one.
    const int largest = kMaxGlyphSize * typicalHeight_;
    std::vector<GlyphGroup> byPlane(regions_.size());
    for (int id : candidates) {
      const PixelBox& box = glyphs_[id].box;
      const bool isRule =
          box.width() * 4 <= box.height() && box.height() * 10 >= typicalHeight_ * kRuleTenths;
      // Text keeps a margin from the screen's sides; what touches them is a frame's edge.
      const bool isAtSide = box.left == 0 || box.right == width_;
      if (std::max(box.width(), box.height()) <= largest && !isRule && !isAtSide)
        byPlane[glyphs_[id].plane].push_back(id);
    }
    std::vector<GlyphGroup> lines;
    for (auto& ids : byPlane) {
      if (ids.empty()) continue;
      for (auto& line : cutIntoLines(glyphs_, std::move(ids), typicalHeight_, pictures_))
        lines.push_back(std::move(line));
    }

    std::vector<TextBlock> blocks;
    std::vector<int> blockOf(glyphs_.size(), -1);
    for (const auto& ids : lines) {
      if (isDrawing(surfaces_, glyphMap_, ids, typicalHeight_)) continue;
      const PixelBox box = extent(glyphs_, ids);
      const int height = medianHeight(ids);
      for (int id : ids) blockOf[id] = int(blocks.size());
      blocks.push_back({box, {}, height, wordGaps(ids, box, height)});
      blockPlanes_.push_back(glyphs_[ids.front()].plane);
    }
    for (int b = 0; b < int(blocks.size()); ++b) {
      paint(blocks[b], b, blockOf);
      blocks[b].wordGaps = withoutMarks(blocks[b]);
    }

    std::vector<int> order(blocks.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
      return std::pair(blocks[a].box.top, blocks[a].box.left) <
             std::pair(blocks[b].box.top, blocks[b].box.left);
    });
    std::vector<TextBlock> sorted;
    for (int b : order) sorted.push_back(std::move(blocks[b]));
    return sorted;
  }

 private:
  int medianHeight(const GlyphGroup& ids) const { return screenshot::medianHeight(glyphs_, ids); }
  int planeOf(int i) const { return surfaces_.planeOf(i); }
  bool isInPicture(const PixelBox& box) const { return screenshot::isInPicture(pictures_, box); }

  std::vector<WordGap> wordGaps(std::vector<int> ids, const PixelBox& box, int height) const {
    std::sort(ids.begin(), ids.end(),
              [&](int a, int b) { return glyphs_[a].box.left < glyphs_[b].box.left; });
    std::vector<WordGap> gaps;
    int end = box.left;
    for (int id : ids) {
      const int gap = glyphs_[id].box.left - end;
      if (gap > 0 && gap * 10 >= height * kWordGapTenths) gaps.push_back({end - box.left, gap});
      end = std::max(end, glyphs_[id].box.right);
    }
    return gaps;
  }

  // A gap between glyphs may hold marks too small to be glyphs (the dots of a small colon): no
  // space lies there, only in the blank runs beside them that are still wide enough.
  static std::vector<WordGap> withoutMarks(const TextBlock& block) {
    const int width = block.box.width(), height = block.box.height();
    auto isBlank = [&](int x) {
      for (int y = 0; y < height; ++y) {
        if (block.ink[std::size_t(y) * width + x] <= kMarkLevel) return false;
      }
      return true;
    };
    std::vector<WordGap> gaps;
    for (const WordGap& gap : block.wordGaps) {
      for (int x = gap.x, run = 0; x <= gap.x + gap.width; ++x) {
        if (x < gap.x + gap.width && isBlank(x)) {
          ++run;
          continue;
        }
        if (run * 10 >= block.glyphHeight * kWordGapTenths) gaps.push_back({x - run, run});
        run = 0;
      }
    }
    return gaps;
  }

  // Dark ink on white paper, stretched so the block's strongest ink is black, and small text more
  // than that. The faint edge pixels around the glyphs are kept (they carry the anti-aliasing);
  // other blocks' glyphs are blanked.
  void paint(TextBlock& block, int index, const std::vector<int>& blockOf) const {
    const PixelBox& box = block.box;
    const int plane = blockPlanes_[index];
    int strongest = inkThresholds_[plane];
    for (int y = box.top; y < box.bottom; ++y) {
      for (int x = box.left; x < box.right; ++x) {
        const int i = y * width_ + x;
        if (glyphOf_[i] >= 0 && blockOf[glyphOf_[i]] == index)
          strongest = std::max<int>(strongest, ink_[i]);
      }
    }
    block.ink.assign(std::size_t(box.width()) * box.height(), 255);
    const int darkening = box.height() <= kSmallLineHeight ? kSmallLineDarkening : 1;
    const bool isNearPicture =
        std::any_of(pictures_.begin(), pictures_.end(), [&](const PixelBox& picture) {
          return picture.left < box.right && box.left < picture.right && picture.top < box.bottom &&
                 box.top < picture.bottom;
        });
    for (int y = box.top; y < box.bottom; ++y) {
      for (int x = box.left; x < box.right; ++x) {
        const int i = y * width_ + x;
        // Specks and marks that belong to no block stay: a small colon or comma is one of them.
        const bool isOtherGlyph =
            glyphOf_[i] >= 0 && blockOf[glyphOf_[i]] >= 0 && blockOf[glyphOf_[i]] != index;
        if (isOtherGlyph || planeOf(i) != plane || ink_[i] == 0 ||
            (isNearPicture && isInPicture({x, y, x + 1, y + 1})))
          continue;
        const int level = std::min(255, ink_[i] * 255 * darkening / strongest);
        block.ink[std::size_t(y - box.top) * box.width() + (x - box.left)] =
            std::uint8_t(255 - level);
      }
    }
  }

  const RgbImage& image_;
  const SurfaceMap& surfaces_;
  const GlyphMap& glyphMap_;
  int width_;
  const std::vector<Region>& regions_;
  const std::vector<std::uint8_t>& ink_;
  const std::vector<int>& glyphOf_;
  const std::vector<Glyph>& glyphs_;
  const std::vector<int>& inkThresholds_;
  std::vector<int> blockPlanes_;
  std::vector<PixelBox> pictures_;
  int typicalHeight_ = 0;  // median glyph height of the whole image
};

}  // namespace

std::vector<TextBlock> findTextBlocks(const RgbImage& image) {
  const SurfaceMap surfaces = mapSurfaces(image);
  if (surfaces.regions.empty()) return {};
  const GlyphMap glyphs = findGlyphs(image, surfaces);
  return BlockBuilder(image, surfaces, glyphs).run();
}

}  // namespace lumeno::screenshot
