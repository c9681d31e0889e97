/*
 * Stitches overlapping screenshots into a strip and sizes the strip for upload. screenshotStrip
 * starts a strip at its screenshot's own upload scale. appendScreenshot finds the overlap below
 * the strip's last screenshot, checks the stitched size against the read limits, and only then
 * stitches and updates lastTop, screenshotScale and the count. imageForUpload then shrinks the
 * finished image by block averaging toward uploadLongSide.
 */
#include "ocr/screenshot_strip.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ocr/image_recognition.h"
#include "ocr/screenshot_overlap.h"
#include "platform/image_block_average.h"

namespace lumeno::ocr {
namespace {

// Uploaded points per point of an image of `width` x `height` points read alone.
double uploadScale(double width, double height) {
  return std::min(1.0, kLargestImageSide / std::max(width, height));
}

// The longer side of the upload of a strip of `width` x `height` points.
double uploadLongSide(double width, double height, double screenshotScale) {
  // A strip no taller than this ratio is capped like a single screenshot; a taller one keeps the
  // scale of its screenshots read alone.
  if (height <= kScreenAspectLimit * width)
    return std::min(kLargestImageSide, std::max(width, height));
  return std::max(width, height) * screenshotScale;
}

bool isWithinReadLimits(double width, double height, double screenshotScale) {
  // Upload points per point of the strip, applied to both sides for the two limits.
  const double scale = uploadLongSide(width, height, screenshotScale) / std::max(width, height);
  return std::max(width, height) * scale <= kMaxStripUploadSide &&
         width * scale * height * scale <= kMaxStripUploadPixels;
}

}  // namespace

ScreenshotStrip screenshotStrip(platform::Image screenshot) {
  const double scale = uploadScale(screenshot.width(), screenshot.height());
  return {std::move(screenshot), 1, 0, scale};
}

bool appendScreenshot(ScreenshotStrip& strip, const platform::Image& later) {
  const auto overlap = findScreenshotOverlap(strip.image, later, strip.lastTop);
  if (!overlap) return false;
  // The later's rows that fall below the strip. For example, earlierRows 3000, shift 2000 and a
  // later 2400 rows high give 2400 - 1000 = 1400; the result is clamped at 0.
  const int laterRows = std::max(later.pixelHeight - (overlap->earlierRows - overlap->shift), 0);
  const double height = (overlap->earlierRows + laterRows) / strip.image.scale;
  // The strip keeps the smallest scale of its screenshots.
  const double scale = std::min(strip.screenshotScale, uploadScale(later.width(), later.height()));
  // Checked before stitching, so a false return leaves the strip untouched.
  if (!isWithinReadLimits(strip.image.width(), height, scale)) return false;
  strip.image = stitchScreenshots(strip.image, later, *overlap);
  strip.lastTop = overlap->shift;
  strip.screenshotScale = scale;
  ++strip.screenshots;
  return true;
}

double uploadLongSide(const ScreenshotStrip& strip) {
  return uploadLongSide(strip.image.width(), strip.image.height(), strip.screenshotScale);
}

platform::Image imageForUpload(ScreenshotStrip strip) {
  const double longSide = uploadLongSide(strip);
  const int pixels = static_cast<int>(std::ceil(longSide * strip.image.scale));
  const int factor = platform::wholeBlockFactor(
      static_cast<std::uint64_t>(std::max(strip.image.pixelWidth, strip.image.pixelHeight)),
      pixels);
  // A factor of 1 hands the image over unreduced.
  if (factor == 1) return std::move(strip.image);
  return platform::averageBlocks(strip.image, factor);
}

}  // namespace lumeno::ocr
