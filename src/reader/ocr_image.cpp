/*
 * Reads only the header of an encoded image through Leptonica, and turns anything other than a PNG
 * or JPEG with positive width and height, or one above platform::kMaxImagePixels, into an image
 * error.
 */
#include "reader/ocr_image.h"

#include <leptonica/allheaders.h>

#include <mutex>

#include "platform/image.h"

namespace lumeno::reader {

platform::Result<ImageSize> probeImage(std::span<const std::uint8_t> encoded) {
  // Leptonica reports bad input on stderr by default; its return value says all we need.
  static std::once_flag once;
  std::call_once(once, [] { setMsgSeverity(L_SEVERITY_NONE); });

  l_int32 format = 0, width = 0, height = 0;
  const bool isReadable =
      !encoded.empty() && pixReadHeaderMem(encoded.data(), encoded.size(), &format, &width, &height,
                                           nullptr, nullptr, nullptr) == 0;
  if (!isReadable || (format != IFF_JFIF_JPEG && format != IFF_PNG) || width <= 0 || height <= 0)
    return platform::imageError(platform::kImageNotAnImage, "The data is not a PNG or JPEG image.");
  // Multiplies in 64 bits, so two large header dimensions cannot overflow an int before the cap is
  // compared.
  if (std::uint64_t(width) * std::uint64_t(height) > platform::kMaxImagePixels)
    return platform::imageError(platform::kImageTooLarge,
                                "The image is larger than 100 megapixels.");
  return ImageSize{width, height};
}

}  // namespace lumeno::reader
