#pragma once
// A JPEG of `side` x `side` pixels of noise at the best quality: it hardly compresses, so a few
// of them fill a byte cap that many small pictures would not.

#include <cstdint>
#include <string>

#include "platform/image.h"
#include "platform/image_encoder.h"

namespace lumeno::fakes {

inline std::string noiseJpeg(int side) {
  platform::Image image;
  image.pixelWidth = side;
  image.pixelHeight = side;
  image.pixels.resize(static_cast<std::size_t>(side) * side * 3);
  std::uint32_t state = 1;
  for (auto& pixel : image.pixels) {
    state = state * 1664525u + 1013904223u;
    pixel = static_cast<unsigned char>(state >> 24);
  }
  return platform::encodeJpeg(image, 1.0).value();
}

}  // namespace lumeno::fakes
