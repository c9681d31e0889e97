#pragma once
// A rectangle of a screenshot's pixels.

namespace lumeno::screenshot {

// Pixel rectangle; right and bottom are exclusive.
struct PixelBox {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

}  // namespace lumeno::screenshot
