#pragma once
// Decoding picked photo data (PNG or JPEG) into an Image at one pixel per point.

#include <string_view>

#include "platform/error.h"
#include "platform/image.h"

namespace lumeno::platform {

struct ImageDecodeOptions {
  // When positive, a large picture that is going to be shrunk anyway may be decoded straight at a
  // reduced size whose longer side stays at least this many pixels: a JPEG at a reduced DCT scale
  // (1/8, 1/4, 3/8, ...), a PNG averaged over whole-number blocks (2 x 2, 3 x 3, ...) as its rows
  // are read. Much faster and leaner for camera photos and large screenshots.
  int minimumLongSide = 0;
};

// `data` is the file's bytes. A CMYK or YCCK JPEG (print or prepress software) comes out as RGB
// like any other. Fails with kImageErrorDomain on data that is not a PNG or JPEG, on pictures above
// kMaxImagePixels (judged from the header, before any pixel is allocated), on damaged or truncated
// files, and with kImageUnsupported, naming what, on a well-formed JPEG stored in a way the
// decoder cannot read (12-bit samples, the lossless process).
Result<Image> decodeImage(std::string_view data, ImageDecodeOptions options = {});

}  // namespace lumeno::platform
