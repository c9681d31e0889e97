// Any bytes as picked photo data: decoding must refuse cleanly or give a consistent picture, which
// then shrinks and encodes like an upload. The first byte chooses the reduced-size target.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/image_decoder.h"
#include "platform/image_drawing.h"
#include "platform/image_encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  using namespace lumeno::platform;
  const int minimumLongSide = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto image = decodeImage(bytes, {.minimumLongSide = minimumLongSide});
  if (!image) {
    if (image.error().domain != kImageErrorDomain) __builtin_trap();
    return 0;
  }
  if (image->pixels.size() !=
      static_cast<std::size_t>(image->pixelWidth) * image->pixelHeight * image->channels) {
    __builtin_trap();
  }
  const auto shrunk = drawImage(*image, image->width() / 2, image->height() / 2);
  if (!shrunk || !encodeJpeg(*shrunk, 0.8)) __builtin_trap();
  return 0;
}
