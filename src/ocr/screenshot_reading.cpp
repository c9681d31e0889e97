#include "ocr/screenshot_reading.h"

#include <algorithm>
#include <cmath>

#include "ocr/bubble_transcript.h"
#include "ocr/ignored_line_patterns.h"
#include "ocr/transcript.h"

namespace lumeno::ocr {
namespace {

using Page = AzureOCRResult::AnalyzeResult::ReadResult;
using Line = Page::Line;

// The column rules' tolerances, in the pixels of the frame the screenshots are read in: a line
// within kColumnTolerance of a column's left edge belongs to it; one whose centre is within
// kCentredTolerance of the screen's and that is narrower than kNarrowFraction of it is a stamp.
constexpr double kColumnTolerance = 6;
constexpr double kCentredTolerance = 4;
constexpr double kNarrowFraction = 0.6;

bool isReadByColumns(const ScreenshotReading& reading) {
  return reading.isReplyMode && !reading.bubbles;
}

// The columns of several screenshots of one chat, in the pixels of a frame `frameWidth` wide that
// all the screenshots' boxes are scaled to.
class SeriesColumns {
 public:
  SeriesColumns(const std::vector<ScreenshotReading>& readings, double frameWidth)
      : width_(frameWidth) {
    for (const ScreenshotReading& reading : readings) {
      if (!isReadByColumns(reading) || !reading.result.analyzeResult) continue;
      for (const Page& page : reading.result.analyzeResult->readResults)
        for (const Line& line : page.lines) consider(line, scaleOf(reading));
    }
  }

  double scaleOf(const ScreenshotReading& reading) const {
    return reading.imageWidth > 0 ? width_ / double(reading.imageWidth) : 1.0;
  }

  // "girl: " for her column (the leftmost), "guy: " for any other, none outside every column.
  std::optional<std::string_view> speakerOf(const Line& line, double scale) const {
    if (anchors_.empty() || line.boundingBox.size() < 3) return std::nullopt;
    const double x0 = double(line.boundingBox[0]) * scale;
    if (std::abs(x0 - anchors_.front()) <= kColumnTolerance) return "girl: ";
    if (contains(x0)) return "guy: ";
    return std::nullopt;
  }

 private:
  void consider(const Line& line, double scale) {
    if (line.boundingBox.size() < 3 || isIgnoredLine(lineText(line))) return;
    const double x0 = double(line.boundingBox[0]) * scale;
    const double x2 = double(line.boundingBox[2]) * scale;
    const bool isCentred = std::abs((x0 + x2) / 2 - width_ / 2) <= kCentredTolerance;
    const bool isNarrow = std::abs(x0 - x2) < std::trunc(width_ * kNarrowFraction);
    if ((isCentred && isNarrow) || contains(x0)) return;
    anchors_.insert(std::ranges::upper_bound(anchors_, x0), x0);
  }

  bool contains(double x) const {
    return std::ranges::any_of(
        anchors_, [x](double anchor) { return std::abs(x - anchor) <= kColumnTolerance; });
  }

  double width_ = 0;
  std::vector<double> anchors_;  // ascending; each the left edge of the line that opened it
};

// The screenshots' transcripts, with the top of each line's box (in its upload's pixels) where
// the column rules made the line.
struct SeriesLines {
  std::vector<std::vector<std::string>> transcripts;
  std::vector<std::vector<double>> tops;
};

SeriesLines seriesLines(const std::vector<ScreenshotReading>& readings, double frameWidth) {
  SeriesLines out;
  const SeriesColumns columns(readings, frameWidth);
  for (const ScreenshotReading& reading : readings) {
    std::vector<std::string>& lines = out.transcripts.emplace_back();
    std::vector<double>& tops = out.tops.emplace_back();
    if (!isReadByColumns(reading)) {
      lines = transcriptLines(reading);
      continue;
    }
    if (!reading.result.analyzeResult) continue;
    for (const Page& page : reading.result.analyzeResult->readResults) {
      for (const Line& line : page.lines) {
        if (const auto speaker = columns.speakerOf(line, columns.scaleOf(reading))) {
          lines.push_back(std::string(*speaker) + lineText(line));
          tops.push_back(line.boundingBox.size() > 1 ? double(line.boundingBox[1]) : 0.0);
        }
      }
    }
  }
  return out;
}

double uploadScaleOf(const ScreenshotReading& reading) {
  return reading.uploadScale > 0 && std::isfinite(reading.uploadScale) ? reading.uploadScale : 1.0;
}

// The width of the tall screenshot that the screenshots form once `joined` has found their
// overlaps, as it would be uploaded: in the pixels the column rules would read it in.
double tallFrameWidth(const std::vector<ScreenshotReading>& readings, const SeriesLines& lines,
                      const JoinedTranscript& joined, double largestSide) {
  // Where each screenshot's top lies on the tall one, in the pixels of the screenshots as picked:
  // moved by the median of the offsets of the lines it shares with an earlier one, else below
  // the screenshot before it.
  std::vector<double> tops(readings.size(), 0);
  double width = 0, bottom = 0;
  for (std::size_t k = 0; k < readings.size(); ++k) {
    const double scale = uploadScaleOf(readings[k]);
    width = std::max(width, double(readings[k].imageWidth) / scale);
    std::vector<double> offsets;
    for (const auto& match : joined.matches) {
      if (match.laterTranscript != k || lines.tops[k].size() <= match.laterLine ||
          lines.tops[match.earlierTranscript].size() <= match.earlierLine)
        continue;
      const std::size_t p = match.earlierTranscript;
      offsets.push_back(tops[p] + lines.tops[p][match.earlierLine] / uploadScaleOf(readings[p]) -
                        lines.tops[k][match.laterLine] / scale);
    }
    if (!offsets.empty()) {
      std::ranges::nth_element(offsets, offsets.begin() + offsets.size() / 2);
      tops[k] = offsets[offsets.size() / 2];
    } else if (k > 0) {
      tops[k] = tops[k - 1] + double(readings[k - 1].imageHeight) / uploadScaleOf(readings[k - 1]);
    }
    bottom = std::max(bottom, tops[k] + double(readings[k].imageHeight) / scale);
  }
  const double height = bottom - std::min(0.0, *std::ranges::min_element(tops));
  const double ratio = std::min(1.0, largestSide / std::max({width, height, 1.0}));
  return std::trunc(width * ratio);
}

}  // namespace

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

std::vector<std::string> transcriptLines(const ScreenshotReading& reading) {
  if (reading.isReplyMode && reading.bubbles)
    return buildBubbleTranscript(reading.result, reading.imageWidth, *reading.bubbles);
  return buildTranscript(reading.result, reading.imageWidth, reading.isReplyMode);
}

JoinedTranscript joinedTranscript(const std::vector<ScreenshotReading>& readings,
                                  double largestSide, std::size_t maxBytes) {
  if (readings.size() == 1) return joinTranscripts({transcriptLines(readings.front())}, maxBytes);
  // First in the pixels of the narrowest upload, to find the overlaps; then, when columns are
  // read, again in those of the tall screenshot that the overlaps give.
  double narrowest = 0;
  for (const ScreenshotReading& reading : readings) {
    if (isReadByColumns(reading) && reading.imageWidth > 0)
      narrowest =
          narrowest > 0 ? std::min<double>(narrowest, reading.imageWidth) : reading.imageWidth;
  }
  const SeriesLines first = seriesLines(readings, narrowest);
  JoinedTranscript joined = joinTranscripts(first.transcripts, maxBytes);
  if (narrowest <= 0) return joined;
  const double tall = tallFrameWidth(readings, first, joined, largestSide);
  if (tall <= 0 || tall == narrowest) return joined;
  return joinTranscripts(seriesLines(readings, tall).transcripts, maxBytes);
}

}  // namespace lumeno::ocr
