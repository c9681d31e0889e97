#include "ocr/transcript.h"

#include <set>

#include "ocr/ignored_line_patterns.h"

namespace lumeno::ocr {
namespace {

using Page = AzureOCRResult::AnalyzeResult::ReadResult;
using Line = Page::Line;

// Box coordinates come from outside and may be anywhere in 64 bits; sums and differences are
// taken in 128 bits so that no input can overflow them.
__extension__ using Wide = __int128;

Wide distance(Wide a, Wide b) {
  return a > b ? a - b : b - a;
}

// A bubble column's left edge: a line within this many pixels of it belongs to the column.
constexpr Wide kColumnTolerance = 6;
// A line whose centre is this close to the image's centre, and that is narrow, is a date stamp or
// a notice rather than a bubble.
constexpr Wide kCentredTolerance = 4;
constexpr double kNarrowFraction = 0.6;

class Columns {
 public:
  // The anchor within tolerance of `x`, if any.
  bool contains(std::int64_t x) const {
    const auto it = anchors_.lower_bound(static_cast<Wide>(x) - kColumnTolerance);
    return it != anchors_.end() && *it <= static_cast<Wide>(x) + kColumnTolerance;
  }
  // Anchors never move: each stays the x of the line that opened its column.
  void add(std::int64_t x) {
    if (!contains(x)) anchors_.insert(x);
  }
  bool empty() const { return anchors_.empty(); }
  Wide leftmost() const { return *anchors_.begin(); }

 private:
  std::set<Wide> anchors_;
};

bool hasEdges(const Line& line) {
  return line.boundingBox.size() >= 3;
}

void appendReplyPage(const Page& page, std::int64_t imageWidth, std::vector<std::string>& out) {
  const Wide halfWidth = imageWidth / 2;
  const Wide narrowLimit =
      static_cast<std::int64_t>(static_cast<double>(imageWidth) * kNarrowFraction);

  Columns columns;
  for (const Line& line : page.lines) {
    if (!hasEdges(line) || isIgnoredLine(lineText(line))) continue;
    const Wide x0 = line.boundingBox[0];
    const Wide x2 = line.boundingBox[2];
    const Wide centre = (x0 + x2) / 2;  // truncates toward zero, like the half width
    const bool isCentredAndNarrow =
        distance(centre, halfWidth) <= kCentredTolerance && distance(x0, x2) < narrowLimit;
    if (!isCentredAndNarrow) columns.add(line.boundingBox[0]);
  }
  if (columns.empty()) return;

  const Wide girlAnchor = columns.leftmost();
  for (const Line& line : page.lines) {
    if (!hasEdges(line)) continue;
    const std::int64_t x0 = line.boundingBox[0];
    if (distance(x0, girlAnchor) <= kColumnTolerance) {
      out.push_back("girl: " + lineText(line));
    } else if (columns.contains(x0)) {
      out.push_back("guy: " + lineText(line));
    }
  }
}

}  // namespace

std::string lineText(const Line& line) {
  std::string text;
  for (const auto& word : line.words) {
    if (&word != &line.words.front()) text += ' ';
    text += word.text;
  }
  return text;
}

std::vector<std::string> buildTranscript(const AzureOCRResult& result, std::int64_t imageWidth,
                                         bool isReplyMode) {
  std::vector<std::string> lines;
  if (!result.analyzeResult) return lines;
  for (const Page& page : result.analyzeResult->readResults) {
    if (isReplyMode) {
      appendReplyPage(page, imageWidth, lines);
      continue;
    }
    for (const Line& line : page.lines) {
      std::string text = lineText(line);
      if (!isIgnoredLine(text)) lines.push_back(std::move(text));
    }
  }
  return lines;
}

}  // namespace lumeno::ocr
