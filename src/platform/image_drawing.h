#pragma once
// Drawing an image into a new bitmap of a given size, as a graphics context would.

#include "platform/error.h"
#include "platform/image.h"

namespace lumeno::platform {

// Draws `image` scaled to fill `width` x `height` points, at the image's own scale: shrinking
// averages the covered area (no aliasing), enlarging interpolates smoothly. A fractional pixel size
// is rounded up, so nothing of the picture is cut off. Transparency is kept. Fails on a size that
// is not positive or above kMaxImagePixels, and on an image whose pixels do not match its size.
Result<Image> drawImage(const Image& image, double width, double height);

}  // namespace lumeno::platform
