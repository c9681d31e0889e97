#include "ocr/screenshot_overlap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lumeno::ocr {
namespace {

using platform::Image;

// Slices per row: fine enough that different rows of text differ, coarse enough that the noise
// of a lossy image averages out.
constexpr int kSlices = 32;
// Largest difference in a slice's mean brightness (0-255) between two showings of one row.
constexpr int kSliceTolerance = 8;
// Largest difference in a whole row's mean brightness.
constexpr int kRowTolerance = 3;
// A fixed band's row may differ in this share of its slices: the clock and the battery change
// between two screenshots.
constexpr int kBandSlicesChanged = kSlices / 4;
// Content rows (rows that differ from the one above) an overlap needs: at least this many, and a
// row per kContentRowsPerWidth pixels of width, about the rows of one line of text.
constexpr int kMinContentRows = 8;
constexpr int kContentRowsPerWidth = 60;
// Rows outside the overlap that match neither band: one in kBadRowsPerHeight, plus a few.
constexpr int kBadRowsPerHeight = 50;
constexpr int kBadRowsAllowed = 2;
// Shifts tried, the strongest first, before giving up.
constexpr int kCandidates = 8;

// Brightness of each slice of each row, and of each whole row.
struct RowProfiles {
  int slices = 0;
  std::vector<std::uint8_t> sliceMeans;  // rows x slices
  std::vector<std::uint8_t> rowMeans;

  explicit RowProfiles(const Image& image) {
    const int width = image.pixelWidth;
    slices = std::min(kSlices, width);
    sliceMeans.resize(static_cast<std::size_t>(image.pixelHeight) * slices);
    rowMeans.resize(image.pixelHeight);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * image.channels;
    for (int y = 0; y < image.pixelHeight; ++y) {
      const unsigned char* row = image.pixels.data() + y * rowBytes;
      std::uint64_t rowSum = 0;
      for (int s = 0; s < slices; ++s) {
        const int from = s * width / slices, to = (s + 1) * width / slices;
        std::uint64_t sum = 0;
        for (int x = from; x < to; ++x) {
          const unsigned char* p = row + static_cast<std::size_t>(x) * image.channels;
          sum += 77u * p[0] + 150u * p[1] + 29u * p[2];  // luma, times 256
        }
        rowSum += sum;
        sliceMeans[static_cast<std::size_t>(y) * slices + s] =
            static_cast<std::uint8_t>((sum / 256 + (to - from) / 2) / (to - from));
      }
      rowMeans[y] = static_cast<std::uint8_t>((rowSum / 256 + width / 2) / width);
    }
  }

  const std::uint8_t* slice(int y) const { return sliceMeans.data() + y * slices; }
};

// Slices of two rows that differ beyond the tolerance, counted up to `limit` + 1.
int changedSlices(const RowProfiles& a, int ya, const RowProfiles& b, int yb, int limit) {
  if (std::abs(a.rowMeans[ya] - b.rowMeans[yb]) > kRowTolerance) return limit + 1;
  const std::uint8_t* p = a.slice(ya);
  const std::uint8_t* q = b.slice(yb);
  int changed = 0;
  for (int s = 0; s < a.slices && changed <= limit; ++s)
    changed += std::abs(p[s] - q[s]) > kSliceTolerance;
  return changed;
}

bool isSameRow(const RowProfiles& a, int ya, const RowProfiles& b, int yb) {
  return changedSlices(a, ya, b, yb, 0) == 0;
}

bool isSameBandRow(const RowProfiles& a, int ya, const RowProfiles& b, int yb) {
  if (isSameRow(a, ya, b, yb)) return true;
  // A changed clock moves the row's mean a little; judge the slices alone.
  const std::uint8_t* p = a.slice(ya);
  const std::uint8_t* q = b.slice(yb);
  int changed = 0;
  for (int s = 0; s < a.slices; ++s) changed += std::abs(p[s] - q[s]) > kSliceTolerance;
  return changed <= kBandSlicesChanged;
}

// A run of rows of the later screenshot that match the earlier image at one shift.
struct Run {
  int shift = 0;
  int begin = 0, end = 0;  // rows of the later screenshot
  int content = 0;         // rows in it that differ from the row above
};

// The strongest run at each shift from `lastTop` on, strongest first, those with enough content.
std::vector<Run> strongestRuns(const RowProfiles& earlier, int earlierHeight,
                               const RowProfiles& later, int laterHeight, int lastTop,
                               int minContent) {
  std::vector<char> isContent(laterHeight, 0);
  for (int y = 1; y < laterHeight; ++y) isContent[y] = !isSameRow(later, y, later, y - 1);
  std::vector<Run> runs;
  for (int shift = std::max(lastTop, 0); shift < earlierHeight; ++shift) {
    const int rows = std::min(laterHeight, earlierHeight - shift);
    Run best{shift}, current{shift};
    for (int y = 0; y <= rows; ++y) {
      if (y < rows && isSameRow(earlier, y + shift, later, y)) {
        if (current.end != y) current = Run{shift, y, y, 0};
        current.end = y + 1;
        current.content += isContent[y] && y > current.begin;
        continue;
      }
      if (current.content > best.content) best = current;
    }
    if (best.content >= minContent) runs.push_back(best);
  }
  std::ranges::stable_sort(runs, [](const Run& a, const Run& b) { return a.content > b.content; });
  return runs;
}

// Whether what lies outside the run is the fixed bands: the later screenshot's rows above it as
// the earlier image's top rows (or continuing the overlap), the earlier image's rows below it as
// the later screenshot's bottom rows (or continuing the overlap).
bool hasFixedBandsAround(const Run& run, const RowProfiles& earlier, int earlierHeight,
                         const RowProfiles& later, int laterHeight) {
  int bad = 0;
  const int allowed = laterHeight / kBadRowsPerHeight + kBadRowsAllowed;
  for (int y = 0; y < run.begin && bad <= allowed; ++y) {
    bad += !isSameBandRow(later, y, earlier, y) && !isSameRow(later, y, earlier, y + run.shift);
  }
  // A later screenshot that ends inside the earlier image adds nothing: nothing of it is kept.
  if (run.end == laterHeight) return bad <= allowed;
  for (int y = run.end + run.shift; y < earlierHeight && bad <= allowed; ++y) {
    const int fromBottom = earlierHeight - y;
    const bool isBand =
        fromBottom <= laterHeight && isSameBandRow(earlier, y, later, laterHeight - fromBottom);
    const bool continues =
        y - run.shift < laterHeight && isSameRow(earlier, y, later, y - run.shift);
    bad += !isBand && !continues;
  }
  return bad <= allowed;
}

}  // namespace

std::optional<ScreenshotOverlap> findScreenshotOverlap(const Image& earlier, const Image& later,
                                                       int lastTop) {
  if (earlier.pixelWidth != later.pixelWidth || earlier.channels != later.channels ||
      earlier.scale != later.scale || earlier.pixelWidth <= 0 || earlier.pixelHeight <= 0 ||
      later.pixelHeight <= 0) {
    return std::nullopt;
  }
  const auto holdsPixels = [](const Image& image) {
    return image.pixels.size() ==
           static_cast<std::size_t>(image.pixelWidth) * image.pixelHeight * image.channels;
  };
  if (!holdsPixels(earlier) || !holdsPixels(later)) return std::nullopt;

  const RowProfiles earlierRows(earlier), laterRows(later);
  const int minContent = std::max(kMinContentRows, earlier.pixelWidth / kContentRowsPerWidth);
  const std::vector<Run> runs = strongestRuns(earlierRows, earlier.pixelHeight, laterRows,
                                              later.pixelHeight, lastTop, minContent);
  for (std::size_t i = 0; i < runs.size() && i < kCandidates; ++i) {
    const Run& run = runs[i];
    if (!hasFixedBandsAround(run, earlierRows, earlier.pixelHeight, laterRows, later.pixelHeight))
      continue;
    if (run.end == later.pixelHeight) return ScreenshotOverlap{run.shift, earlier.pixelHeight};
    return ScreenshotOverlap{run.shift, run.end + run.shift};
  }
  return std::nullopt;
}

Image stitchScreenshots(const Image& earlier, const Image& later,
                        const ScreenshotOverlap& overlap) {
  const int laterFrom = overlap.earlierRows - overlap.shift;
  const int laterRows = std::max(later.pixelHeight - laterFrom, 0);
  Image stitched{.pixelWidth = earlier.pixelWidth,
                 .pixelHeight = overlap.earlierRows + laterRows,
                 .channels = earlier.channels,
                 .scale = earlier.scale,
                 .pixels = {}};
  const std::size_t rowBytes = static_cast<std::size_t>(earlier.pixelWidth) * earlier.channels;
  stitched.pixels.resize(rowBytes * stitched.pixelHeight);
  std::memcpy(stitched.pixels.data(), earlier.pixels.data(), rowBytes * overlap.earlierRows);
  if (laterRows > 0) {
    std::memcpy(stitched.pixels.data() + rowBytes * overlap.earlierRows,
                later.pixels.data() + rowBytes * laterFrom, rowBytes * laterRows);
  }
  return stitched;
}

}  // namespace lumeno::ocr
