#pragma once
// A screenshot's pixels as the analysis reads them.

#include <cstdint>
#include <span>

namespace lumeno::screenshot {

// Tightly packed 8-bit RGB rows, 3 bytes per pixel.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> pixels;
};

}  // namespace lumeno::screenshot
