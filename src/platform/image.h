#pragma once
// A decoded picture in memory: 8-bit RGB or RGBA pixels and a scale that maps pixels to points.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace lumeno::platform {

// Error domain of every image operation.
inline constexpr std::string_view kImageErrorDomain = "image";
enum ImageErrorCode : std::int64_t {
  kImageNotAnImage = 1,    // neither PNG nor JPEG
  kImageTooLarge = 2,      // above kMaxImagePixels
  kImageDamaged = 3,       // truncated or malformed file
  kImageBadSize = 4,       // a drawing size that is not positive or too large
  kImageCodecFailure = 5,  // the codec itself failed
  kImageUnsupported = 6,   // well formed, but stored in a way the decoder cannot read
};

inline std::unexpected<Error> imageError(ImageErrorCode code, std::string description) {
  return fail(std::string(kImageErrorDomain), code, std::move(description));
}

// Larger pictures are refused before their pixels are allocated (400 MB as RGBA).
inline constexpr std::uint64_t kMaxImagePixels = 100'000'000;

// For decoders, from the file's header: no pixels, or more than kMaxImagePixels, is an error.
inline Result<void> checkPixelCount(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) return imageError(kImageDamaged, "The image has no pixels.");
  if (width * height > kMaxImagePixels) {
    return imageError(kImageTooLarge, "The image is " + std::to_string(width) + " x " +
                                          std::to_string(height) +
                                          " pixels, more than the 100-megapixel limit.");
  }
  return {};
}

struct Image {
  int pixelWidth = 0;
  int pixelHeight = 0;
  int channels = 3;                   // 3: RGB, 4: RGBA (not premultiplied)
  double scale = 1.0;                 // pixels per point
  std::vector<unsigned char> pixels;  // rows top to bottom, pixelWidth * channels bytes each

  // Size in points.
  double width() const { return pixelWidth / scale; }
  double height() const { return pixelHeight / scale; }
  bool hasAlpha() const { return channels == 4; }
};

}  // namespace lumeno::platform
