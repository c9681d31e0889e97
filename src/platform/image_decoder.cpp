#include "platform/image_decoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <memory>
#include <string>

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

Result<Image> decodeJpeg(std::string_view data, const ImageDecodeOptions& options) {
  const auto handle = std::unique_ptr<void, decltype(&tjDestroy)>(tjInitDecompress(), tjDestroy);
  if (!handle) return imageError(kImageCodecFailure, "The JPEG decoder cannot start.");
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(handle.get(), bytes, data.size(), &width, &height, &subsampling,
                          &colorspace) != 0) {
    return imageError(kImageDamaged, std::string("The JPEG image cannot be read: ") +
                                         tjGetErrorStr2(handle.get()) + ".");
  }
  if (width <= 0 || height <= 0) return imageError(kImageDamaged, "The image has no pixels.");
  if (auto size =
          checkPixelCount(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
      !size) {
    return std::unexpected(size.error());
  }

  const tjscalingfactor factor = chooseScale(width, height, options.minimumLongSide);
  Image image;
  image.pixelWidth = TJSCALED(width, factor);
  image.pixelHeight = TJSCALED(height, factor);
  image.channels = 3;
  image.pixels.resize(static_cast<std::size_t>(image.pixelWidth) * image.pixelHeight * 3);
  // A truncated or damaged file is refused rather than shown with grey gaps; hostile progressive
  // files with endless scans are cut off.
  if (tjDecompress2(handle.get(), bytes, data.size(), image.pixels.data(), image.pixelWidth, 0,
                    image.pixelHeight, TJPF_RGB, TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0) {
    return imageError(kImageDamaged, std::string("The JPEG image is damaged: ") +
                                         tjGetErrorStr2(handle.get()) + ".");
  }
  return image;
}

}  // namespace

Result<Image> decodeImage(std::string_view data, ImageDecodeOptions options) {
  if (data.starts_with(kPngSignature)) return decodePng(data, options.minimumLongSide);
  if (data.starts_with(kJpegSignature)) return decodeJpeg(data, options);
  return imageError(kImageNotAnImage, "The data is not a PNG or JPEG image.");
}

}  // namespace lumeno::platform
