#include "platform/image_png_decoder.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/image_block_average.h"

namespace lumeno::platform {
namespace {

// An interlaced picture comes in seven passes over the whole of it, so it cannot be averaged while
// it is read: it is held whole, which only pictures up to this size may cost (64 MB as RGBA).
constexpr std::uint64_t kMaxInterlacedPixels = 16'000'000;

// The interlace method of IHDR: after the signature (8), the chunk's length and type (8), width,
// height, bit depth, colour type, compression and filter (12).
bool isInterlaced(std::string_view data) {
  return data.size() > 28 && data[28] != 0;
}

// The whole picture through libpng's simplified API, which keeps libpng's longjmp inside libpng.
Result<Image> decodeWhole(std::string_view data) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  const auto cleanup = std::unique_ptr<png_image, decltype(&png_image_free)>(&png, png_image_free);
  if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) {
    return imageError(kImageDamaged,
                      std::string("The PNG image cannot be read: ") + png.message + ".");
  }
  if (auto size = checkPixelCount(png.width, png.height); !size) {
    return std::unexpected(size.error());
  }
  Image image;
  image.pixelWidth = static_cast<int>(png.width);
  image.pixelHeight = static_cast<int>(png.height);
  image.channels = (png.format & PNG_FORMAT_FLAG_ALPHA) ? 4 : 3;
  png.format = image.hasAlpha() ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  image.pixels.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
    return imageError(kImageDamaged, std::string("The PNG image is damaged: ") + png.message + ".");
  }
  return image;
}

// Everything the row-by-row reader fills in. It lives in the caller's frame, because libpng
// leaves the reader by longjmp on any error.
struct BlockReading {
  std::string_view input;  // what is left of the file
  char message[160] = "";  // libpng's error, if any
  int factor = 1;          // source pixels per block side
  bool isInterlaced = false;
  Image image;
  std::vector<unsigned char> row;
  std::optional<BlockRowAverager> averager;  // into `image`
};

void onError(png_structp png, png_const_charp message) {
  auto* reading = static_cast<BlockReading*>(png_get_error_ptr(png));
  std::snprintf(reading->message, sizeof reading->message, "%s", message);
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onRead(png_structp png, png_bytep out, png_size_t length) {
  auto* reading = static_cast<BlockReading*>(png_get_io_ptr(png));
  if (length > reading->input.size()) png_error(png, "the file is truncated");
  std::memcpy(out, reading->input.data(), length);
  reading->input.remove_prefix(length);
}

// Reads the picture block row by block row. False when libpng failed (its message is in
// `reading`). Holds no object with a destructor, since libpng may longjmp out of it.
bool readBlocks(png_structp png, png_infop info, BlockReading& reading) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
    reading.isInterlaced = true;
    return true;
  }
  png_set_expand(png);  // palette to RGB, small grey depths to 8 bits, transparency to alpha
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_read_update_info(png, info);

  const int width = static_cast<int>(png_get_image_width(png, info));
  const int height = static_cast<int>(png_get_image_height(png, info));
  const int channels = png_get_channels(png, info);
  if ((channels != 3 && channels != 4) ||
      png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * channels) {
    png_error(png, "unexpected pixel layout");
  }
  Image& image = reading.image;
  image.channels = channels;
  reading.averager.emplace(image, width, height, reading.factor);
  reading.row.resize(static_cast<std::size_t>(width) * channels);
  for (int y = 0; y < height; ++y) {
    png_read_row(png, reading.row.data(), nullptr);
    reading.averager->addRow(reading.row.data(), y);
  }
  return true;
}

}  // namespace

Result<Image> decodePng(std::string_view data, int minimumLongSide) {
  std::uint64_t width = 0, height = 0;
  {
    png_image header{};
    header.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&header, data.data(), data.size())) {
      return imageError(kImageDamaged,
                        std::string("The PNG image cannot be read: ") + header.message + ".");
    }
    width = header.width;
    height = header.height;
    png_image_free(&header);
  }
  if (auto size = checkPixelCount(width, height); !size) return std::unexpected(size.error());
  if (isInterlaced(data) && width * height > kMaxInterlacedPixels) {
    return imageError(kImageTooLarge, "The interlaced PNG image is " + std::to_string(width) +
                                          " x " + std::to_string(height) +
                                          " pixels, more than the 16-megapixel limit for "
                                          "interlaced images; save it without interlacing.");
  }
  const int factor = wholeBlockFactor(std::max(width, height), minimumLongSide);
  if (factor == 1) return decodeWhole(data);

  BlockReading reading;
  reading.input = data;
  reading.factor = factor;
  struct ReadStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStruct() { png_destroy_read_struct(&png, &info, nullptr); }
  } decoder;
  decoder.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, onError, onWarning);
  if (decoder.png != nullptr) decoder.info = png_create_info_struct(decoder.png);
  if (decoder.png == nullptr || decoder.info == nullptr) {
    return imageError(kImageCodecFailure, "The PNG decoder cannot start.");
  }
  png_set_read_fn(decoder.png, &reading, onRead);
  if (!readBlocks(decoder.png, decoder.info, reading)) {
    return imageError(kImageDamaged,
                      std::string("The PNG image is damaged: ") + reading.message + ".");
  }
  if (reading.isInterlaced) return decodeWhole(data);
  return std::move(reading.image);
}

}  // namespace lumeno::platform
