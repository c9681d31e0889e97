#pragma once
// A rectangle of a screenshot's pixels.

#include <climits>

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

// A box that holds nothing yet: the first pixel included makes it that pixel's.
inline constexpr PixelBox kEmptyBox{INT_MAX, INT_MAX, INT_MIN, INT_MIN};

// Widens `box` to hold pixel (x, y).
inline void include(PixelBox& box, int x, int y) {
  if (x < box.left) box.left = x;
  if (y < box.top) box.top = y;
  if (x + 1 > box.right) box.right = x + 1;
  if (y + 1 > box.bottom) box.bottom = y + 1;
}

}  // namespace lumeno::screenshot
