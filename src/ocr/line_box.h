#pragma once
// The box of an OCR line, from the eight numbers of its bounding box.

#include <cstdint>
#include <optional>

#include "ocr/ocr_result.h"

namespace lumeno::ocr {

// A line's box in the image's pixels. Coordinates from outside may be anything: they are clamped to
// +-2^24, a range in which no sum or product of two of them can overflow.
struct LineBox {
  std::int64_t left, top, right, bottom;
  std::int64_t area() const { return (right - left) * (bottom - top); }
  std::int64_t height() const { return bottom - top; }
};

// None when the box has fewer than 8 numbers.
std::optional<LineBox> lineBoxOf(const AzureOCRResult::AnalyzeResult::ReadResult::Line& line);

}  // namespace lumeno::ocr
