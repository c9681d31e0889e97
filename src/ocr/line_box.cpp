/*
 * Reduces a recognized line's four corners to the smallest upright box around them, clamping each
 * coordinate first.
 */
#include "ocr/line_box.h"

#include <algorithm>

namespace lumeno::ocr {

std::optional<LineBox> lineBoxOf(const AzureOCRResult::AnalyzeResult::ReadResult::Line& line) {
  if (line.boundingBox.size() < 8) return std::nullopt;
  constexpr std::int64_t kLimit = std::int64_t(1) << 24;
  // Starts inverted so the first corner sets every edge: corners (10,5),(40,6),(41,20),(9,19) give
  // left 9, top 5, right 41, bottom 20.
  LineBox box{kLimit, kLimit, -kLimit, -kLimit};
  for (std::size_t i = 0; i < 8; i += 2) {
    const std::int64_t x = std::clamp(line.boundingBox[i], -kLimit, kLimit);
    const std::int64_t y = std::clamp(line.boundingBox[i + 1], -kLimit, kLimit);
    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
           std::max(box.bottom, y)};
  }
  return box;
}

}  // namespace lumeno::ocr
