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

// The analysis reads images of up to this many pixels; larger ones must be shrunk first.
inline constexpr std::int64_t kMaxAnalysedPixels = 1 << 24;

// Whether an image is small enough for the analysis and holds all the pixels it claims.
inline bool isAnalysable(const RgbImage& image) {
  const std::int64_t width = image.width > 0 ? image.width : 0;
  const std::int64_t pixels = width * (image.height > 0 ? image.height : 0);
  return pixels <= kMaxAnalysedPixels && image.pixels.size() >= std::size_t(pixels) * 3;
}

// The largest channel difference between two RGB colours (pointers to 3 bytes each).
inline int channelDistance(const std::uint8_t* a, const std::uint8_t* b) {
  const auto difference = [](int p, int q) { return p > q ? p - q : q - p; };
  const int red = difference(a[0], b[0]), green = difference(a[1], b[1]);
  const int blue = difference(a[2], b[2]);
  const int most = red > green ? red : green;
  return most > blue ? most : blue;
}

inline bool isSameColour(const std::uint8_t* a, const std::uint8_t* b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

}  // namespace lumeno::screenshot
