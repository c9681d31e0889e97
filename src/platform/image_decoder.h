#pragma once
// Decoding picked photo data (PNG or JPEG) into an Image at one pixel per point.

#include <string_view>

#include "platform/error.h"
#include "platform/image.h"

namespace lumeno::platform {

struct ImageDecodeOptions {
  // When positive, a JPEG larger than this on its longer side may be decoded directly at a reduced
  // scale (1/8, 1/4, 3/8, ...) that keeps its longer side at least this many pixels. Much faster
  // and leaner for camera photos that are going to be shrunk anyway.
  int minimumLongSide = 0;
};

// `data` is the file's bytes. Fails with kImageErrorDomain on data that is not a PNG or JPEG, on
// pictures above kMaxImagePixels (judged from the header, before any pixel is allocated) and on
// damaged or truncated files.
Result<Image> decodeImage(std::string_view data, ImageDecodeOptions options = {});

}  // namespace lumeno::platform
