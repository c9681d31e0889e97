#include "ocr/screenshot_overlap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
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
// A row carries no text when its brightness steps (by more than kStepBrightness between
// neighbouring pixels) at most this many times, as a bubble's inside does at its edges.
constexpr int kBlankRowSteps = 8;
constexpr int kStepBrightness = 24;
// Blank rows each screenshot needs at its cut to be joined by blank rows alone.
constexpr int kMinBlankRows = 2;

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

bool isBlankRow(const Image& image, int y) {
  const unsigned char* p =
      image.pixels.data() + static_cast<std::size_t>(y) * image.pixelWidth * image.channels;
  const auto luma = [&](int x) {
    const unsigned char* q = p + static_cast<std::size_t>(x) * image.channels;
    return (77 * q[0] + 150 * q[1] + 29 * q[2]) / 256;
  };
  int steps = 0;
  for (int x = 1, before = luma(0); x < image.pixelWidth && steps <= kBlankRowSteps; ++x) {
    const int now = luma(x);
    steps += std::abs(now - before) > kStepBrightness;
    before = now;
  }
  return steps <= kBlankRowSteps;
}

// Lengths of the runs of rows without text in rows [from, to) of `image` that have rows of text
// on both sides: the gaps between its lines.
std::vector<int> textGaps(const Image& image, int from, int to) {
  std::vector<int> gaps;
  int start = -1;
  for (int y = from; y < to; ++y) {
    if (isBlankRow(image, y)) {
      if (start < 0) start = y;
    } else {
      if (start > from) gaps.push_back(y - start);
      start = -1;
    }
  }
  return gaps;
}

// Whether the later screenshot's rows below `from` show text that the earlier image shows at the
// same rows (a header both screens show), or the earlier image's rows above `to` show text that
// the later one shows as far from its foot (an input bar): rows of text the same in `rows` of
// the `window` rows looked at.
bool showsFixedBand(const Image& earlier, const RowProfiles& earlierRows, const Image& later,
                    const RowProfiles& laterRows, int from, int to, int rows, int window) {
  int header = 0, inputBar = 0;
  const int fromFoot = earlier.pixelHeight - to;
  for (int i = 0; i < window; ++i) {
    const int y = from + i;
    header += y < std::min(earlier.pixelHeight, later.pixelHeight) && !isBlankRow(later, y) &&
              isSameRow(laterRows, y, earlierRows, y);
    const int ye = to - 1 - i, yl = later.pixelHeight - fromFoot - 1 - i;
    inputBar +=
        ye >= 0 && yl >= 0 && !isBlankRow(earlier, ye) && isSameRow(earlierRows, ye, laterRows, yl);
  }
  return header >= rows || inputBar >= rows;
}

// The join of two crops of one tall picture cut in the rows without text between two lines: the
// earlier one ends in such rows, the later one begins with such rows, and some of them (or none,
// when the rows at the cut are alike) are the same row for row. In rows of one look (a page's
// background, a bubble's inside) any overlap up to the shorter run fits: the one chosen makes the
// gap between the two lines as tall as a gap between lines around it, so that lines of one
// message stay as close, and messages as far apart, as the chat's other lines are. Only a join
// no taller than a phone screen is made, and none where a header or an input bar shows at the
// cut: two whole screenshots never join without a line in common.
std::optional<ScreenshotOverlap> blankJoin(const Image& earlier, const RowProfiles& earlierRows,
                                           const Image& later, const RowProfiles& laterRows,
                                           int lastTop, int bandRows) {
  const int earlierHeight = earlier.pixelHeight, laterHeight = later.pixelHeight;
  int tail = 0, head = 0;
  while (tail < earlierHeight - lastTop && isBlankRow(earlier, earlierHeight - 1 - tail)) ++tail;
  while (head < laterHeight && isBlankRow(later, head)) ++head;
  if (tail < kMinBlankRows || head < kMinBlankRows || tail == earlierHeight - lastTop ||
      head == laterHeight) {
    return std::nullopt;
  }
  std::vector<int> overlaps;
  if (isSameRow(earlierRows, earlierHeight - 1, laterRows, 0)) overlaps.push_back(0);
  for (int overlap = 1; overlap <= std::min(tail, head); ++overlap) {
    bool fits = true;
    for (int i = 0; i < overlap && fits; ++i)
      fits = isSameRow(earlierRows, earlierHeight - overlap + i, laterRows, i);
    if (fits) overlaps.push_back(overlap);
  }
  if (overlaps.empty()) return std::nullopt;

  std::vector<int> gaps = textGaps(earlier, 0, earlierHeight - tail);
  for (int gap : textGaps(later, head, laterHeight)) gaps.push_back(gap);
  // Each overlap's gap: how many gaps around are as tall (give or take a row, as ascenders and
  // descenders make them), and how far it is from the nearest one.
  const auto fitness = [&](int overlap) {
    const int gap = tail + head - overlap;
    int alike = 0, nearest = std::numeric_limits<int>::max();
    for (int other : gaps) {
      alike += std::abs(other - gap) <= 1;
      nearest = std::min(nearest, std::abs(other - gap));
    }
    return std::pair{-alike, nearest};
  };
  const auto best = fitness(*std::ranges::min_element(overlaps, {}, fitness));
  std::vector<int> fittest;
  for (int overlap : overlaps)
    if (fitness(overlap) == best) fittest.push_back(overlap);
  const int overlap = fittest[fittest.size() / 2];

  const double stitchedRows = earlierHeight + laterHeight - overlap;
  if (stitchedRows > kScreenAspectLimit * earlier.pixelWidth) return std::nullopt;
  if (showsFixedBand(earlier, earlierRows, later, laterRows, head, earlierHeight - tail,
                     bandRows / 2, std::max(3 * bandRows, laterHeight / 8))) {
    return std::nullopt;
  }
  return ScreenshotOverlap{earlierHeight - overlap, earlierHeight};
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
  return blankJoin(earlier, earlierRows, later, laterRows, lastTop, minContent);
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
