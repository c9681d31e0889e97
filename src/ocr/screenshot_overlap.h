#pragma once
// Where a later screenshot of a scrolled chat continues an earlier one, found in their pixel rows.
//
// Two screenshots of one conversation, taken as the user scrolls down, show the same pixels: the
// fixed bands (status bar and header at the top, input bar at the bottom) at the same place, and
// the messages that both show moved up by the distance scrolled. Rows are compared tolerantly (the
// mean brightness of 32 slices of a row, so that the noise of a lossy image does not stop a match)
// and an overlap counts only when it holds real content (rows that differ from the row above, as
// rows of text do), and when what lies outside it is the fixed bands. Without such an overlap, two
// crops of one tall picture cut in the blank rows between two lines (the earlier one ending in rows
// without text, the later one beginning with the same rows, no fixed band at either cut) are
// joined there, when together they are no taller than a phone screen.

#include <optional>

#include "platform/image.h"

namespace lumeno::ocr {

// No phone screen is taller than this many times its width (21:9 is 2.33).
inline constexpr double kScreenAspectLimit = 2.4;

struct ScreenshotOverlap {
  // Row y of the later screenshot shows what row y + shift of the earlier image shows.
  int shift = 0;
  // The earlier image's rows [0, earlierRows) are followed by the later screenshot's rows
  // [earlierRows - shift, its height): the earlier one's bottom band is left out, the later one's
  // top band too. When the later screenshot adds nothing, earlierRows is the earlier height.
  int earlierRows = 0;
};

// The overlap of `later` with the bottom of `earlier`, or none when they do not share enough
// content at one shift (different widths, scales or layouts included). `lastTop`: the first row
// of `earlier` that belongs to its last screenshot (0 unless `earlier` was stitched itself); the
// overlap is searched there only.
std::optional<ScreenshotOverlap> findScreenshotOverlap(const platform::Image& earlier,
                                                       const platform::Image& later,
                                                       int lastTop = 0);

// One tall image: `earlier`'s rows above the cut, then `later`'s from the cut on.
platform::Image stitchScreenshots(const platform::Image& earlier, const platform::Image& later,
                                  const ScreenshotOverlap& overlap);

}  // namespace lumeno::ocr
