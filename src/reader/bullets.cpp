#include "reader/bullets.h"

#include <algorithm>
#include <cstdint>

namespace lumeno::reader {
namespace {

using screenshot::PixelBox;
using screenshot::TextBlock;

// A painted pixel at least half as dark as full ink belongs to a mark.
constexpr std::uint8_t kInkLevel = 127;
// A bullet's height, in percent of the line's glyph height (about its small letters' height).
constexpr int kMinBulletPercent = 35;
constexpr int kMaxBulletPercent = 80;
// Its centre lies this far above the baseline, in percent of the glyph height; a period's lies
// lower, an i's dot higher.
constexpr int kMinCentrePercent = 25;
constexpr int kMaxCentrePercent = 75;
// Round: width and height differ by at most this percentage of the height (and a pixel); filled:
// at least this percentage of its box is ink (a disc fills 79%, a ring far less).
constexpr int kRoundnessPercent = 30;
constexpr int kMinFillPercent = 60;
// A letter of the line is at least this tall, in percent of the glyph height.
constexpr int kLetterPercent = 80;

struct Mark {
  PixelBox box = screenshot::kEmptyBox;
  int pixels = 0;
};

// The marks of the block: 8-connected runs of ink.
std::vector<Mark> marksOf(const TextBlock& block) {
  const int width = block.box.width(), height = block.box.height();
  std::vector<char> seen(block.ink.size(), 0);
  std::vector<Mark> marks;
  std::vector<int> stack;
  for (int start = 0; start < int(block.ink.size()); ++start) {
    if (seen[std::size_t(start)] || block.ink[std::size_t(start)] > kInkLevel) continue;
    Mark mark;
    seen[std::size_t(start)] = 1;
    stack.push_back(start);
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      const int x = i % width, y = i / width;
      screenshot::include(mark.box, x, y);
      ++mark.pixels;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          const int n = ny * width + nx;
          if (seen[std::size_t(n)] || block.ink[std::size_t(n)] > kInkLevel) continue;
          seen[std::size_t(n)] = 1;
          stack.push_back(n);
        }
      }
    }
    marks.push_back(mark);
  }
  return marks;
}

// The baseline: the bottom most letters of the line stand on (the median bottom of the marks
// tall enough to be letters); -1 without letters.
int baselineOf(const std::vector<Mark>& marks, int glyphHeight) {
  std::vector<int> bottoms;
  for (const Mark& mark : marks) {
    if (mark.box.height() * 100 >= glyphHeight * kLetterPercent) bottoms.push_back(mark.box.bottom);
  }
  if (bottoms.empty()) return -1;
  std::nth_element(bottoms.begin(), bottoms.begin() + std::ptrdiff_t(bottoms.size() / 2),
                   bottoms.end());
  return bottoms[bottoms.size() / 2];
}

bool isBullet(const Mark& mark, int baseline, int glyphHeight) {
  const PixelBox& box = mark.box;
  const int w = box.width(), h = box.height();
  const int twiceCentreAbove = 2 * baseline - (box.top + box.bottom);
  return h * 100 >= glyphHeight * kMinBulletPercent && h * 100 <= glyphHeight * kMaxBulletPercent &&
         std::abs(w - h) * 100 <= std::max(100, h * kRoundnessPercent) &&
         mark.pixels * 100 >= w * h * kMinFillPercent &&
         twiceCentreAbove * 100 >= 2 * glyphHeight * kMinCentrePercent &&
         twiceCentreAbove * 100 <= 2 * glyphHeight * kMaxCentrePercent;
}

// Nothing else lies in the columns of `mark`: it stands alone, no part of a letter.
bool standsAlone(const Mark& mark, const std::vector<Mark>& marks) {
  return std::none_of(marks.begin(), marks.end(), [&](const Mark& other) {
    return &other != &mark && other.box.left < mark.box.right && mark.box.left < other.box.right;
  });
}

}  // namespace

std::vector<PixelBox> findBullets(const TextBlock& block) {
  if (block.glyphHeight <= 0 ||
      block.ink.size() != std::size_t(block.box.width()) * std::size_t(block.box.height()))
    return {};
  const std::vector<Mark> marks = marksOf(block);
  const int baseline = baselineOf(marks, block.glyphHeight);
  if (baseline < 0) return {};
  std::vector<PixelBox> bullets;
  for (const Mark& mark : marks) {
    if (isBullet(mark, baseline, block.glyphHeight) && standsAlone(mark, marks))
      bullets.push_back(mark.box);
  }
  std::sort(bullets.begin(), bullets.end(),
            [](const PixelBox& a, const PixelBox& b) { return a.left < b.left; });
  return bullets;
}

}  // namespace lumeno::reader
