#include "ocr/bubble_transcript.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <regex>

#include "ocr/ignored_line_patterns.h"
#include "ocr/line_box.h"
#include "ocr/page_without_bubbles.h"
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

using Box = LineBox;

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

// The page's lines in its order: those in a bubble, outside its insets and not beside one that is
// a tile, and those outside every bubble (`bubble` null).
std::vector<PlacedLine> placeLines(const Page& page, const std::vector<ChatBubble>& bubbles) {
  std::vector<PlacedLine> placed;
  for (const Line& line : page.lines) {
    const auto box = lineBoxOf(line);
    if (!box) continue;
    const ChatBubble* home = nullptr;
    for (const ChatBubble& bubble : bubbles) {
      if (liesIn(*box, bubble.box)) home = &bubble;
    }
    const bool isPartOfInset =
        home != nullptr &&
        std::any_of(home->insets.begin(), home->insets.end(), [&](const auto& inset) {
          return liesIn(*box, inset) || isBesideTile(*box, inset);
        });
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

// A time told relative to now ("3 mins ago", "1 min ago - 178 KiB", "just now") stands under or
// inside a bubble in some apps; the ignore patterns know only clock times.
bool holdsRelativeTime(const std::string& text) {
  static const std::regex relative(
      R"((\b\d+\s*(s|sec|secs|seconds?|m|min|mins|minutes?|h|hr|hrs|hours?|d|days?|w|wk|wks|weeks?|mo|months?|y|yr|yrs|years?)\s+ago\b)|(\bjust now\b))",
      std::regex::icase | std::regex::optimize);
  return std::regex_search(text, relative);
}

bool isClutterInBubble(const std::string& text) {
  return isIgnoredLine(text) || holdsRelativeTime(text);
}

// Which of the lines are messages: neither caught by the patterns, nor a smaller face at a
// bubble's foot, nor a sender's name heading a bubble. A name is read against the message line
// below it, which must not be the bubble's last: that may hold a time and a receipt icon.
std::vector<bool> messageLines(const std::vector<PlacedLine>& lines) {
  std::vector<bool> isMessage(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    isMessage[i] = !isClutterInBubble(lines[i].text) && !isSmallerFaceAtFoot(lines, i);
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

// The bubbles found hold the page's messages when their messages hold at least this share
// (percent) of the text of those and of the lines left over outside every bubble: a page whose
// bubbles were missed over a patterned wallpaper, on which only the input field or a header looked
// like one, is read as if it had none.
constexpr std::int64_t kHeldPercent = 50;
// Lines outside every bubble are read from below the header (see liesAmongMessages) down to the
// input field, when it was found as the lowest bubble holding no message; a name above a bubble,
// or a time below it, lies at most this share (percent) of its own height from it.
constexpr std::int64_t kNextToPercent = 200;

bool couldBeMessage(const PlacedLine& line, std::int64_t width) {
  return !isClutterInBubble(line.text) && liesAmongMessages(line.box, width);
}

// Whether the bubbles' messages hold at least kHeldPercent of the text of those and of `leftOver`.
bool holdTheText(const std::vector<PlacedLine>& lines, const std::vector<bool>& isMessage,
                 const std::vector<const PlacedLine*>& leftOver) {
  std::int64_t held = 0, all = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (isMessage[i]) held += std::int64_t(lines[i].text.size());
  all = held;
  for (const PlacedLine* line : leftOver) all += std::int64_t(line->text.size());
  return held > 0 && held * 100 >= all * kHeldPercent;
}

struct Sided {
  const PlacedLine* line;
  bool isHers;
};

// A line outside every bubble that is no message: level with a bubble (an avatar's letters, a time
// beside it), or a short line just above one (its sender's name) or just below (a time, "Sending
// failed"), over the bubble's width.
bool isBesideBubble(const PlacedLine& line, const std::vector<PlacedLine>& lines) {
  const bool isShort = wordCount(line.text) <= kNameWords;
  const std::int64_t height = line.box.height();
  return std::any_of(lines.begin(), lines.end(), [&](const PlacedLine& inside) {
    const screenshot::PixelBox& bubble = inside.bubble->box;
    const std::int64_t middle = (line.box.top + line.box.bottom) / 2;
    if (middle >= bubble.top && middle < bubble.bottom) return true;
    const bool isOver = line.box.left < bubble.right && line.box.right > bubble.left;
    const std::int64_t above = bubble.top - line.box.bottom, below = line.box.top - bubble.bottom;
    return isShort && isOver &&
           ((above >= -height && above * 100 <= height * kNextToPercent) ||
            (below >= -height && below * 100 <= height * kNextToPercent));
  });
}

// A missed bubble's text has words: at least two, and three letters (a stray mark read off an icon
// has fewer; a file's size is mostly figures), and not mostly words of one letter (a keyboard's
// row of keys).
bool hasWords(const std::string& text) {
  const auto isLetter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c & 0x80) != 0;
  };
  const auto letters = std::count_if(text.begin(), text.end(), isLetter);
  std::size_t words = 0, single = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ' || (i > 0 && text[i - 1] != ' ')) continue;
    ++words;
    if (i + 1 == text.size() || text[i + 1] == ' ') ++single;
  }
  return words >= 2 && letters >= 3 && single * 2 <= words;
}

// The lines outside every bubble that may be a missed bubble's text.
std::vector<const PlacedLine*> leftOverLines(const std::vector<PlacedLine>& lines,
                                             const std::vector<bool>& isMessage,
                                             const std::vector<PlacedLine>& outside,
                                             std::int64_t width) {
  const ChatBubble* lowest = nullptr;
  bool isLowestMessage = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lowest == nullptr || lines[i].bubble->box.bottom > lowest->box.bottom) {
      lowest = lines[i].bubble;
      isLowestMessage = false;
    }
    if (lines[i].bubble == lowest) isLowestMessage = isLowestMessage || isMessage[i];
  }
  const std::int64_t bottom =
      lowest != nullptr && !isLowestMessage ? std::int64_t(lowest->box.top) : INT64_MAX;
  std::vector<const PlacedLine*> leftOver;
  for (const PlacedLine& line : outside) {
    if (line.box.bottom <= bottom && couldBeMessage(line, width) && hasWords(line.text) &&
        !isBesideBubble(line, lines))
      leftOver.push_back(&line);
  }
  return leftOver;
}

// The messages of the bubbles with their sides, and the lines left over given the side they lean
// to (a bubble that was not found: its text stands nearer her edge of the screen or his), in the
// page's order.
std::vector<Sided> withLeftOver(const std::vector<PlacedLine>& lines,
                                const std::vector<bool>& isMessage,
                                const std::vector<const PlacedLine*>& leftOver,
                                std::int64_t width) {
  std::vector<Sided> sided;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (isMessage[i])
      sided.push_back({&lines[i], lines[i].bubble->side == screenshot::BubbleSide::left});
  if (leftOver.empty()) return sided;
  for (const PlacedLine* line : leftOver)
    sided.push_back({line, line->box.left <= width - line->box.right});
  std::ranges::stable_sort(sided, {}, [](const Sided& s) { return s.line->box.top; });
  return sided;
}

}  // namespace

std::vector<std::string> buildBubbleTranscript(const AzureOCRResult& result,
                                               std::int64_t imageWidth,
                                               const std::vector<ChatBubble>& bubbles) {
  std::vector<std::string> out;
  if (!result.analyzeResult) return out;
  for (const Page& page : result.analyzeResult->readResults) {
    std::vector<PlacedLine> lines, outside;
    for (PlacedLine& line : placeLines(page, bubbles))
      (line.bubble != nullptr ? lines : outside).push_back(std::move(line));
    std::vector<bool> isMessage = messageLines(lines);
    leaveOutPlaceholder(lines, isMessage);
    const auto leftOver = leftOverLines(lines, isMessage, outside, imageWidth);
    if (!holdTheText(lines, isMessage, leftOver)) {
      std::ranges::move(readPageWithoutBubbles(page, imageWidth), std::back_inserter(out));
      continue;
    }
    const std::vector<Sided> sided = withLeftOver(lines, isMessage, leftOver, imageWidth);
    for (const Sided& line : sided)
      out.push_back((line.isHers ? "girl: " : "guy: ") + line.line->text);
  }
  return out;
}

}  // namespace lumeno::ocr
