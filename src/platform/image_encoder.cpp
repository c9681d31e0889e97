/*
 * Checks that the Image's pixel buffer matches its size and channel count, then has TurboJPEG
 * compress it with 4:2:0 chroma subsampling and returns the file's bytes in a string.
 */
#include "platform/image_encoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace lumeno::platform {

Result<std::string> encodeJpeg(const Image& image, double quality) {
  const auto expected =
      static_cast<std::size_t>(image.pixelWidth) * image.pixelHeight * image.channels;
  if (image.pixelWidth <= 0 || image.pixelHeight <= 0 || image.pixels.size() != expected ||
      (image.channels != 3 && image.channels != 4)) {
    return imageError(kImageBadSize, "There is no picture to encode.");
  }
  const auto handle = std::unique_ptr<void, decltype(&tjDestroy)>(tjInitCompress(), tjDestroy);
  if (!handle) return imageError(kImageCodecFailure, "The JPEG encoder cannot start.");
  // Quality 0 to 1 becomes 0 to 100, so 0.5 gives 50; 0.004 rounds to 0 and is raised to 1 in the
  // call below.
  const int jpegQuality = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // A pitch of 0 means rows are packed tightly; with RGBA the encoder skips the fourth byte.
  const int status = tjCompress2(handle.get(), image.pixels.data(), image.pixelWidth, 0,
                                 image.pixelHeight, image.hasAlpha() ? TJPF_RGBA : TJPF_RGB, &jpeg,
                                 &size, TJSAMP_420, std::max(jpegQuality, 1), 0);
  // tjCompress2 allocated the output, so it is freed with tjFree on every return, after the bytes
  // are copied into the string.
  const auto owned = std::unique_ptr<unsigned char, decltype(&tjFree)>(jpeg, tjFree);
  if (status != 0) {
    return imageError(kImageCodecFailure, std::string("The JPEG encoder failed: ") +
                                              tjGetErrorStr2(handle.get()) + ".");
  }
  return std::string(reinterpret_cast<const char*>(jpeg), size);
}

}  // namespace lumeno::platform
