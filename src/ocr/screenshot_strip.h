#pragma once
// Screenshots of one chat stitched into one tall image where they overlap (findScreenshotOverlap),
// and the size it is uploaded at.
//
// A strip no taller than a phone screen is uploaded as one screenshot is: at most
// kLargestImageSide points on its longer side, so two overlapping crops of one screenshot are read
// exactly as that screenshot. A taller strip is uploaded at the scale its screenshots would have
// been uploaded at alone, so that its text is no smaller than in single reads, as long as the read
// service takes it (kMaxStripUploadSide, kMaxStripUploadPixels); a screenshot that would make it
// larger starts a strip of its own.

#include <cstddef>

#include "ocr/screenshot_overlap.h"
#include "platform/image.h"

namespace lumeno::ocr {

// What the read service takes: at most 10000 pixels on a side, and at most 4 megapixels that
// it reads without shrinking them first.
inline constexpr double kMaxStripUploadSide = 10000;
inline constexpr double kMaxStripUploadPixels = 4'000'000;

struct ScreenshotStrip {
  platform::Image image;
  std::size_t screenshots = 0;
  int lastTop = 0;  // first row of `image` that its last screenshot shows
  // The smallest upload scale (uploaded points per point) of its screenshots read alone.
  double screenshotScale = 1;
};

// A strip of one screenshot.
ScreenshotStrip screenshotStrip(platform::Image screenshot);

// Stitches `later` below the strip when they overlap and the stitched strip stays within what the
// read service takes. False, and the strip unchanged, otherwise.
bool appendScreenshot(ScreenshotStrip& strip, const platform::Image& later);

// The longer side of the uploaded strip, in points.
double uploadLongSide(const ScreenshotStrip& strip);

// The strip's image as the picker's decoder hands over a screenshot of its size: averaged over
// whole-number blocks that keep the longer side at least uploadLongSide.
platform::Image imageForUpload(ScreenshotStrip strip);

}  // namespace lumeno::ocr
