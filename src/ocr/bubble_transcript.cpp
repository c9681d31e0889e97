#include "ocr/bubble_transcript.h"

#include <algorithm>
#include <optional>

#include "ocr/ignored_line_patterns.h"
#include "ocr/transcript.h"

namespace lumeno::ocr {
namespace {

using Page = AzureOCRResult::AnalyzeResult::ReadResult;
using Line = Page::Line;
using screenshot::ChatBubble;

// A line lies in a bubble when at least this share (percent) of its box does: a reader's box may
// stand out a little past the bubble's edge.
constexpr std::int64_t kInsidePercent = 50;
// The last line of a bubble at most this share (percent) as tall as its tallest line is a smaller
// face: a time, a receipt, "Edited".
constexpr std::int64_t kSmallerFacePercent = 70;

// A line's box in the image's pixels. Coordinates from outside may be anything: they are clamped to
// a range in which no sum below can overflow.
struct Box {
  std::int64_t left, top, right, bottom;
  std::int64_t area() const { return (right - left) * (bottom - top); }
};

std::optional<Box> boxOf(const Line& line) {
  if (line.boundingBox.size() < 8) return std::nullopt;
  constexpr std::int64_t kLimit = std::int64_t(1) << 24;
  Box box{kLimit, kLimit, -kLimit, -kLimit};
  for (std::size_t i = 0; i < 8; i += 2) {
    const std::int64_t x = std::clamp(line.boundingBox[i], -kLimit, kLimit);
    const std::int64_t y = std::clamp(line.boundingBox[i + 1], -kLimit, kLimit);
    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
           std::max(box.bottom, y)};
  }
  return box;
}

std::int64_t overlap(const Box& line, const screenshot::PixelBox& area) {
  const std::int64_t width =
      std::min<std::int64_t>(line.right, area.right) - std::max<std::int64_t>(line.left, area.left);
  const std::int64_t height =
      std::min<std::int64_t>(line.bottom, area.bottom) - std::max<std::int64_t>(line.top, area.top);
  return width > 0 && height > 0 ? width * height : 0;
}

bool liesIn(const Box& line, const screenshot::PixelBox& area) {
  return overlap(line, area) * 100 >= std::max<std::int64_t>(1, line.area()) * kInsidePercent;
}

struct PlacedLine {
  std::string text;
  Box box;
  const ChatBubble* bubble;
};

// The page's lines that lie in a bubble and outside its insets, in the page's order.
std::vector<PlacedLine> placeLines(const Page& page, const std::vector<ChatBubble>& bubbles) {
  std::vector<PlacedLine> placed;
  for (const Line& line : page.lines) {
    const auto box = boxOf(line);
    if (!box) continue;
    const ChatBubble* home = nullptr;
    for (const ChatBubble& bubble : bubbles) {
      if (liesIn(*box, bubble.box)) home = &bubble;
    }
    if (home == nullptr) continue;
    const bool isQuoted = std::any_of(home->insets.begin(), home->insets.end(),
                                      [&](const auto& inset) { return liesIn(*box, inset); });
    if (!isQuoted) placed.push_back({lineText(line), *box, home});
  }
  return placed;
}

bool isSmallerFaceAtFoot(const std::vector<PlacedLine>& lines, std::size_t index) {
  const ChatBubble* bubble = lines[index].bubble;
  std::int64_t tallest = 0;
  const PlacedLine* last = nullptr;
  for (const PlacedLine& line : lines) {
    if (line.bubble != bubble) continue;
    tallest = std::max(tallest, line.box.bottom - line.box.top);
    if (last == nullptr || line.box.bottom > last->box.bottom) last = &line;
  }
  const Box& box = lines[index].box;
  return last == &lines[index] && (box.bottom - box.top) * 100 <= tallest * kSmallerFacePercent;
}

}  // namespace

std::vector<std::string> buildBubbleTranscript(const AzureOCRResult& result,
                                               std::int64_t imageWidth,
                                               const std::vector<ChatBubble>& bubbles) {
  std::vector<std::string> out;
  if (!result.analyzeResult) return out;
  for (const Page& page : result.analyzeResult->readResults) {
    const std::vector<PlacedLine> lines = placeLines(page, bubbles);
    if (lines.empty()) {
      AzureOCRResult single{.status = result.status,
                            .analyzeResult = AzureOCRResult::AnalyzeResult{}};
      single.analyzeResult->readResults.push_back(page);
      std::ranges::move(buildTranscript(single, imageWidth, true), std::back_inserter(out));
      continue;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (isIgnoredLine(lines[i].text) || isSmallerFaceAtFoot(lines, i)) continue;
      const bool isHers = lines[i].bubble->side == screenshot::BubbleSide::left;
      out.push_back((isHers ? "girl: " : "guy: ") + lines[i].text);
    }
  }
  return out;
}

}  // namespace lumeno::ocr
