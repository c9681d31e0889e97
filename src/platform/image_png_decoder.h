#pragma once
// PNG decoding for decodeImage.

#include <string_view>

#include "platform/error.h"
#include "platform/image.h"

namespace lumeno::platform {

// With `minimumLongSide` positive, a PNG at least twice that on its longer side is read row by row
// and averaged over whole-number blocks (2 x 2, 3 x 3, ...) that keep the longer side at least
// `minimumLongSide`, so the full-size picture is never held in memory. Interlaced files are
// always read whole, and refused above 16 megapixels.
Result<Image> decodePng(std::string_view data, int minimumLongSide);

}  // namespace lumeno::platform
