#include "platform/image_drawing.h"

#include <stb_image_resize.h>

#include <cmath>
#include <string>

#include "platform/image_area_average.h"

namespace lumeno::platform {
namespace {

// Points times scale, rounded up; a hair above a whole number (floating-point noise of a ratio)
// does not add a pixel.
double pixelsFor(double points, double scale) {
  const double pixels = points * scale;
  const double nearest = std::round(pixels);
  return std::abs(pixels - nearest) < 1e-6 ? nearest : std::ceil(pixels);
}

}  // namespace

Result<Image> drawImage(const Image& image, double width, double height) {
  const auto expected =
      static_cast<std::size_t>(image.pixelWidth) * image.pixelHeight * image.channels;
  if (image.pixelWidth <= 0 || image.pixelHeight <= 0 || image.pixels.size() != expected ||
      (image.channels != 3 && image.channels != 4) || !(image.scale > 0)) {
    return imageError(kImageBadSize, "There is no picture to draw.");
  }
  const double pixelWidth = pixelsFor(width, image.scale);
  const double pixelHeight = pixelsFor(height, image.scale);
  // Written so that NaN fails too.
  if (!(pixelWidth >= 1 && pixelHeight >= 1 &&
        pixelWidth * pixelHeight <= static_cast<double>(kMaxImagePixels))) {
    return imageError(kImageBadSize, "Cannot draw an image at " + std::to_string(width) + " x " +
                                         std::to_string(height) + " points.");
  }
  Image drawn;
  drawn.pixelWidth = static_cast<int>(pixelWidth);
  drawn.pixelHeight = static_cast<int>(pixelHeight);
  drawn.channels = image.channels;
  drawn.scale = image.scale;
  drawn.pixels.resize(static_cast<std::size_t>(drawn.pixelWidth) * drawn.pixelHeight *
                      drawn.channels);
  if (drawn.pixelWidth <= image.pixelWidth && drawn.pixelHeight <= image.pixelHeight) {
    areaAverage(image, drawn);
    return drawn;
  }
  // Enlarging: a smooth filter, with alpha weighted in so transparent pixels do not bleed colour.
  const int ok = stbir_resize_uint8_generic(
      image.pixels.data(), image.pixelWidth, image.pixelHeight, 0, drawn.pixels.data(),
      drawn.pixelWidth, drawn.pixelHeight, 0, drawn.channels,
      drawn.hasAlpha() ? 3 : STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT,
      STBIR_COLORSPACE_LINEAR, nullptr);
  if (!ok) return imageError(kImageCodecFailure, "The image could not be drawn.");
  return drawn;
}

}  // namespace lumeno::platform
