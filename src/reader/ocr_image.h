#pragma once
// A quick look at an uploaded image's header, so the read service can refuse what it cannot read
// before queueing it, and an oversized image before any pixel is decoded.

#include <cstdint>
#include <span>

#include "platform/error.h"

namespace lumeno::reader {

struct ImageSize {
  int width = 0;
  int height = 0;
};

// Fails with platform::kImageErrorDomain: kImageNotAnImage for data that is not a PNG or JPEG
// image, kImageTooLarge above platform::kMaxImagePixels. Decodes nothing.
platform::Result<ImageSize> probeImage(std::span<const std::uint8_t> encoded);

}  // namespace lumeno::reader
