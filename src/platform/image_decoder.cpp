#include "platform/image_decoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/image_png_decoder.h"

namespace lumeno::platform {
namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
constexpr std::string_view kJpegSignature = "\xFF\xD8\xFF";

// The smallest DCT scale that keeps the longer side at least `minimumLongSide`.
tjscalingfactor chooseScale(int width, int height, int minimumLongSide) {
  tjscalingfactor best{1, 1};
  if (minimumLongSide <= 0) return best;
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  for (int i = 0; factors != nullptr && i < count; ++i) {
    const tjscalingfactor f = factors[i];
    if (f.num > f.denom) continue;
    const int longSide = std::max(TJSCALED(width, f), TJSCALED(height, f));
    const bool isSmaller =
        static_cast<long long>(f.num) * best.denom < static_cast<long long>(best.num) * f.denom;
    if (longSide >= minimumLongSide && isSmaller) best = f;
  }
  return best;
}

unsigned byteAt(std::string_view data, std::size_t at) {
  return static_cast<unsigned char>(data[at]);
}

// Whether an Adobe APP14 segment comes before the first scan. A CMYK file with one stores its inks
// inverted (0 is full ink), as the software that writes such files does and as readers assume.
// Reads only the segment headers, never past `data`.
bool hasAdobeSegment(std::string_view data) {
  std::size_t at = 2;  // after the start-of-image marker
  while (at + 4 <= data.size()) {
    if (byteAt(data, at) != 0xFF) return false;
    const unsigned marker = byteAt(data, at + 1);
    if (marker == 0xFF) {  // a fill byte before the marker
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return false;  // the first scan, or the end
    const std::size_t length = byteAt(data, at + 2) << 8 | byteAt(data, at + 3);
    if (length < 2) return false;
    if (marker == 0xEE && data.substr(at + 4, std::min<std::size_t>(length - 2, 5)) == "Adobe") {
      return true;
    }
    at += 2 + length;
  }
  return false;
}

// Four bytes of C, M, Y, K per pixel to three of R, G, B, in place (the result is the first three
// quarters of `pixels`). Without colour management this is the plain subtractive mix: white
// paper under the three inks and black.
void cmykToRgb(std::vector<unsigned char>& pixels, bool isInverted) {
  const std::size_t count = pixels.size() / 4;
  for (std::size_t i = 0; i < count; ++i) {
    unsigned ink[4];
    for (int c = 0; c < 4; ++c) {
      const unsigned stored = pixels[4 * i + c];
      ink[c] = isInverted ? 255 - stored : stored;
    }
    const unsigned paper = 255 - ink[3];
    for (int c = 0; c < 3; ++c) {
      pixels[3 * i + c] = static_cast<unsigned char>(((255 - ink[c]) * paper + 127) / 255);
    }
  }
  pixels.resize(count * 3);
  pixels.shrink_to_fit();
}

// libjpeg's words for a well-formed file stored in a way it cannot decode, as opposed to damage.
bool isUnsupported(std::string_view message) {
  for (std::string_view words : {"Unsupported", "not supported", "not implemented",
                                 "omitted at compile time", "determine subsampling"}) {
    if (message.find(words) != std::string_view::npos) return true;
  }
  return false;
}

std::unexpected<Error> jpegError(std::string_view message, std::string_view damagedPrefix) {
  if (isUnsupported(message)) {
    return imageError(kImageUnsupported,
                      "The JPEG image is stored in a way this program cannot read: " +
                          std::string(message) + ".");
  }
  return imageError(kImageDamaged, std::string(damagedPrefix) + std::string(message) + ".");
}

Result<Image> decodeJpeg(std::string_view data, const ImageDecodeOptions& options) {
  const auto handle = std::unique_ptr<void, decltype(&tjDestroy)>(tjInitDecompress(), tjDestroy);
  if (!handle) return imageError(kImageCodecFailure, "The JPEG decoder cannot start.");
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(handle.get(), bytes, data.size(), &width, &height, &subsampling,
                          &colorspace) != 0) {
    return jpegError(tjGetErrorStr2(handle.get()), "The JPEG image cannot be read: ");
  }
  if (width <= 0 || height <= 0) return imageError(kImageDamaged, "The image has no pixels.");
  if (auto size =
          checkPixelCount(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
      !size) {
    return std::unexpected(size.error());
  }

  const tjscalingfactor factor = chooseScale(width, height, options.minimumLongSide);
  // Inks decode only as inks: they are mixed into RGB here.
  const bool isCmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
  const int stride = isCmyk ? 4 : 3;
  Image image;
  image.pixelWidth = TJSCALED(width, factor);
  image.pixelHeight = TJSCALED(height, factor);
  image.channels = 3;
  image.pixels.resize(static_cast<std::size_t>(image.pixelWidth) * image.pixelHeight * stride);
  // A truncated or damaged file is refused rather than shown with grey gaps; hostile progressive
  // files with endless scans are cut off.
  if (tjDecompress2(handle.get(), bytes, data.size(), image.pixels.data(), image.pixelWidth, 0,
                    image.pixelHeight, isCmyk ? TJPF_CMYK : TJPF_RGB,
                    TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0) {
    return jpegError(tjGetErrorStr2(handle.get()), "The JPEG image is damaged: ");
  }
  if (isCmyk) cmykToRgb(image.pixels, hasAdobeSegment(data));
  return image;
}

}  // namespace

Result<Image> decodeImage(std::string_view data, ImageDecodeOptions options) {
  if (data.starts_with(kPngSignature)) return decodePng(data, options.minimumLongSide);
  if (data.starts_with(kJpegSignature)) return decodeJpeg(data, options);
  return imageError(kImageNotAnImage, "The data is not a PNG or JPEG image.");
}

}  // namespace lumeno::platform
