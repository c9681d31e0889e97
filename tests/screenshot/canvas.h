#pragma once
// Screenshots drawn in code for the analysis' tests: flat rectangles stand in for bubbles and bars,
// bars and rings for the strokes of letters.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "screenshot/pixel_box.h"
#include "screenshot/rgb_image.h"

namespace lumeno::screenshot {

using Colour = std::array<std::uint8_t, 3>;

constexpr Colour kWhite{255, 255, 255};
constexpr Colour kBlue{10, 132, 255};
constexpr Colour kGrey{233, 233, 235};
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kYellow{255, 204, 77};
constexpr Colour kBrown{120, 60, 20};
constexpr Colour kRed{230, 40, 60};
constexpr Colour kPurple{126, 87, 194};
constexpr Colour kPaper = kWhite;

// A flat test canvas: rectangles stand in for bubbles and for the strokes of letters.
class Canvas {
 public:
  Canvas(int width, int height, Colour background)
      : width_(width), height_(height), pixels_(std::size_t(width) * height * 3) {
    fill({0, 0, width, height}, background);
  }
  void fill(PixelBox box, Colour colour) {
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x)
        std::copy(colour.begin(), colour.end(), pixels_.begin() + 3 * (y * width_ + x));
  }
  // A row of letter-like strokes: `count` bars 3 wide and 20 tall, 9 apart, from (x, y).
  void strokes(int x, int y, int count, Colour colour) {
    for (int i = 0; i < count; ++i) fill({x + 9 * i, y, x + 9 * i + 3, y + 20}, colour);
  }
  // A row of `count` hollow letters (like an o) 10 wide and 20 tall, 13 apart, from (x, y).
  void letters(int x, int y, int count, Colour colour) {
    for (int i = 0; i < count; ++i) {
      const int left = x + 13 * i;
      fill({left, y, left + 10, y + 20}, colour);
      fill({left + 2, y + 2, left + 8, y + 18}, kPaper);
    }
  }
  void disc(int cx, int cy, int radius, Colour colour) {
    for (int y = cy - radius; y <= cy + radius; ++y)
      for (int x = cx - radius; x <= cx + radius; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
          fill({x, y, x + 1, y + 1}, colour);
  }
  // A filled triangle in `box`: pointing down (a wifi wedge), or rising to its top-right corner (a
  // signal wedge).
  void wedge(PixelBox box, bool pointsDown, Colour colour) {
    const int w = box.width(), h = box.height();
    for (int y = 0; y < h; ++y) {
      if (pointsDown) {
        const int inset = y * w / (2 * h);
        fill({box.left + inset, box.top + y, box.right - inset, box.top + y + 1}, colour);
      } else {
        fill({box.right - (y + 1) * w / h, box.top + y, box.right, box.top + y + 1}, colour);
      }
    }
  }
  RgbImage image() const { return {width_, height_, pixels_}; }

 private:
  int width_, height_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace lumeno::screenshot
