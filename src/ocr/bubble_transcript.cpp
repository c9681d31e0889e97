#include "ocr/bubble_transcript.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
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
// A sender's name heads the bubbles of a group chat: a first line of at most this many words, with
// message lines below it, whose ink is at least this far from theirs in hue (largest channel
// difference once each colour's grey level is taken off it). A fainter or brighter grey (a quote,
// a time) is no other hue.
constexpr std::size_t kNameWords = 4;
constexpr int kOtherHue = 32;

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

// A file's or a link's name and size stand beside its icon or thumbnail: an inset at least twice
// as tall as the line and level with it.
bool isBesideTile(const Box& line, const screenshot::PixelBox& inset) {
  const std::int64_t height = line.bottom - line.top, middle = (line.top + line.bottom) / 2;
  const bool isLevel = middle >= inset.top && middle < inset.bottom;
  const bool isBeside = line.left >= inset.right || line.right <= inset.left;
  return isLevel && isBeside && inset.bottom - inset.top >= 2 * height;
}

// The page's lines that lie in a bubble, outside its insets and not beside one that is a tile, in
// the page's order.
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
    const bool isPartOfInset = std::any_of(
        home->insets.begin(), home->insets.end(),
        [&](const auto& inset) { return liesIn(*box, inset) || isBesideTile(*box, inset); });
    if (!isPartOfInset) placed.push_back({lineText(line), *box, home});
  }
  return placed;
}

// A line of the text's own face that lacks tall and descending letters ("toast", "on it!") is as
// short as a smaller face; it starts where the text lines above it start, a time or "Edited"
// further right.
bool isSmallerFaceAtFoot(const std::vector<PlacedLine>& lines, std::size_t index) {
  const ChatBubble* bubble = lines[index].bubble;
  std::int64_t tallest = 0, textLeft = INT64_MAX;
  const PlacedLine* last = nullptr;
  for (const PlacedLine& line : lines) {
    if (line.bubble != bubble) continue;
    tallest = std::max(tallest, line.box.bottom - line.box.top);
    if (&line != &lines[index]) textLeft = std::min(textLeft, line.box.left);
    if (last == nullptr || line.box.bottom > last->box.bottom) last = &line;
  }
  const Box& box = lines[index].box;
  const bool startsWithText = std::abs(box.left - textLeft) * 2 <= tallest;
  return last == &lines[index] && !startsWithText &&
         (box.bottom - box.top) * 100 <= tallest * kSmallerFacePercent;
}

using Colour = std::array<std::uint8_t, 3>;

// The mean colour of the ink on the line's rows of its bubble; none when they hold no ink.
std::optional<Colour> inkOf(const PlacedLine& line) {
  const ChatBubble& bubble = *line.bubble;
  const std::int64_t top = std::max<std::int64_t>(line.box.top, bubble.box.top);
  const std::int64_t bottom = std::min<std::int64_t>(
      {line.box.bottom, bubble.box.bottom, bubble.box.top + std::int64_t(bubble.ink.size())});
  std::array<std::int64_t, 3> sum{};
  std::int64_t pixels = 0;
  for (std::int64_t y = top; y < bottom; ++y) {
    const screenshot::InkRow& row = bubble.ink[std::size_t(y - bubble.box.top)];
    for (int c = 0; c < 3; ++c) sum[c] += std::int64_t(row.colour[c]) * row.pixels;
    pixels += row.pixels;
  }
  if (pixels == 0) return std::nullopt;
  return Colour{std::uint8_t(sum[0] / pixels), std::uint8_t(sum[1] / pixels),
                std::uint8_t(sum[2] / pixels)};
}

std::size_t wordCount(const std::string& text) {
  std::size_t words = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] != ' ' && (i == 0 || text[i - 1] == ' ')) ++words;
  return words;
}

// How far the line's ink stands from its bubble's colour (largest channel difference), if it has
// ink.
std::optional<int> contrastOf(const PlacedLine& line) {
  const auto ink = inkOf(line);
  if (!ink) return std::nullopt;
  const auto& colour = line.bubble->colour;
  int contrast = 0;
  for (int c = 0; c < 3; ++c) contrast = std::max(contrast, std::abs((*ink)[c] - colour[c]));
  return contrast;
}

// The input field at the foot of a chat looks like a bubble, but its placeholder is written fainter
// than the messages: the lowest bubble's lines are left out when all their ink is fainter than
// this share (percent) of the faintest message's above it.
constexpr int kPlaceholderPercent = 80;

void leaveOutPlaceholder(const std::vector<PlacedLine>& lines, std::vector<bool>& isMessage) {
  const ChatBubble* lowest = nullptr;
  for (const PlacedLine& line : lines)
    if (lowest == nullptr || line.bubble->box.bottom > lowest->box.bottom) lowest = line.bubble;
  std::optional<int> faintestAbove, strongestInLowest;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto contrast = contrastOf(lines[i]);
    if (!isMessage[i] || !contrast) continue;
    std::optional<int>& figure = lines[i].bubble == lowest ? strongestInLowest : faintestAbove;
    if (lines[i].bubble == lowest) {
      figure = std::max(figure.value_or(0), *contrast);
    } else {
      figure = std::min(figure.value_or(*contrast), *contrast);
    }
  }
  if (!faintestAbove || !strongestInLowest ||
      *strongestInLowest * 100 >= *faintestAbove * kPlaceholderPercent)
    return;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].bubble == lowest) isMessage[i] = false;
}

int hueDistance(const Colour& a, const Colour& b) {
  const int greyA = (a[0] + a[1] + a[2]) / 3, greyB = (b[0] + b[1] + b[2]) / 3;
  int distance = 0;
  for (int c = 0; c < 3; ++c) distance = std::max(distance, std::abs(a[c] - greyA - b[c] + greyB));
  return distance;
}

bool isSenderName(const PlacedLine& first, const PlacedLine& next) {
  if (wordCount(first.text) > kNameWords) return false;
  const auto ink = inkOf(first), nextInk = inkOf(next);
  return ink && nextInk && hueDistance(*ink, *nextInk) >= kOtherHue;
}

// Which of the lines are messages: neither caught by the patterns, nor a smaller face at a
// bubble's foot, nor a sender's name heading a bubble. A name is read against the message line
// below it, which must not be the bubble's last: that may hold a time and a receipt icon.
std::vector<bool> messageLines(const std::vector<PlacedLine>& lines) {
  std::vector<bool> isMessage(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    isMessage[i] = !isIgnoredLine(lines[i].text) && !isSmallerFaceAtFoot(lines, i);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::vector<const PlacedLine*> below;
    bool isTop = true;
    for (const PlacedLine& other : lines) {
      if (other.bubble != lines[i].bubble || &other == &lines[i]) continue;
      if (other.box.top < lines[i].box.top) isTop = false;
      if (other.box.top > lines[i].box.top) below.push_back(&other);
    }
    if (!isMessage[i] || !isTop || below.size() < 2) continue;
    const auto next = std::ranges::min_element(
        below, [](const PlacedLine* a, const PlacedLine* b) { return a->box.top < b->box.top; });
    if (isMessage[std::size_t(*next - lines.data())] && isSenderName(lines[i], **next))
      isMessage[i] = false;
  }
  return isMessage;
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
    std::vector<bool> isMessage = messageLines(lines);
    leaveOutPlaceholder(lines, isMessage);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!isMessage[i]) continue;
      const bool isHers = lines[i].bubble->side == screenshot::BubbleSide::left;
      out.push_back((isHers ? "girl: " : "guy: ") + lines[i].text);
    }
  }
  return out;
}

}  // namespace lumeno::ocr
