#pragma once
// JPEG encoding of an Image.

#include <string>

#include "platform/error.h"
#include "platform/image.h"

namespace lumeno::platform {

// `quality` is on a 0 to 1 scale. Alpha is dropped. Returns the JPEG file's bytes.
Result<std::string> encodeJpeg(const Image& image, double quality);

}  // namespace lumeno::platform
