#include "ocr/bubble_transcript.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>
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

std::int64_t boxArea(const screenshot::PixelBox& box) {
  return std::int64_t(box.width()) * box.height();
}

// Whether the line is part of one of its bubble's insets: inside it, or beside one that is a tile.
bool isInInset(const Box& line, const ChatBubble& bubble) {
  return std::any_of(bubble.insets.begin(), bubble.insets.end(), [&](const auto& inset) {
    return liesIn(line, inset) || isBesideTile(line, inset);
  });
}

// The page's lines in its order, each in the smallest bubble it lies in (`bubble` null for those
// outside every bubble): of two bubbles found one over the other, a patch of wallpaper in the
// colour of one reaching round it, the smaller is the message's own.
std::vector<PlacedLine> placeLines(const Page& page, const std::vector<ChatBubble>& bubbles) {
  std::vector<PlacedLine> placed;
  for (const Line& line : page.lines) {
    const auto box = lineBoxOf(line);
    if (!box) continue;
    const ChatBubble* home = nullptr;
    for (const ChatBubble& bubble : bubbles) {
      if (liesIn(*box, bubble.box) && (home == nullptr || boxArea(bubble.box) < boxArea(home->box)))
        home = &bubble;
    }
    placed.push_back({lineText(line), *box, home});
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
// Lines of one text differ in height by at most this share (percent) of it: one without tall or
// descending letters is shorter.
constexpr std::int64_t kSameFacePercent = 35;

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

// A text of fewer letters may be a mark read off an icon.
constexpr std::ptrdiff_t kFewestLetters = 3;

// Latin letters, and characters of other scripts counted once each (UTF-8 lead bytes); quotes,
// dashes and other marks of the punctuation and symbol blocks (U+2000 to U+2FFF, lead byte 0xE2)
// are none.
std::ptrdiff_t letterCount(const std::string& text) {
  return std::ranges::count_if(text, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (byte >= 0xC3 && byte != 0xE2);
  });
}

// A missed bubble's text has words: at least two, and three letters (a stray mark read off an icon
// has fewer; a file's size is mostly figures), and not mostly words of one letter (a keyboard's
// row of keys).
bool hasWords(const std::string& text) {
  const auto letters = letterCount(text);
  std::size_t words = 0, single = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ' || (i > 0 && text[i - 1] != ' ')) continue;
    ++words;
    if (i + 1 == text.size() || text[i + 1] == ' ') ++single;
  }
  return words >= 2 && letters >= kFewestLetters && single * 2 <= words;
}

// Whether `line` is the next line of the same text as `above`: just under it (a gap no taller than
// its lines), starting where it starts, in the same face.
bool continues(const Box& line, const Box& above) {
  const std::int64_t height = above.height();
  return line.top >= above.bottom - height / 2 && line.top - above.bottom <= height &&
         std::abs(line.left - above.left) * 2 <= height &&
         std::abs(line.height() - height) * 100 <= height * kSameFacePercent;
}

// The height of the messages' lines (the median), 0 when there are none.
std::int64_t messageHeight(const std::vector<PlacedLine>& lines,
                           const std::vector<bool>& isMessage) {
  std::vector<std::int64_t> heights;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (isMessage[i]) heights.push_back(lines[i].box.height());
  if (heights.empty()) return 0;
  const auto middle = heights.begin() + std::ptrdiff_t(heights.size() / 2);
  std::ranges::nth_element(heights, middle);
  return *middle;
}

// A missed bubble of a word or two ("Coffee", "out", "no worries") between found bubbles stands
// where a sender's name or a time would, but in the messages' own face: names and times are set
// smaller. A line of at least two letters in a face no more than kSameFacePercent off the
// messages' height is read as a message, wherever it stands among them; an avatar's letters or a
// stray mark off an icon have fewer letters or a smaller face.
constexpr std::ptrdiff_t kFewestWordLetters = 2;

bool isInMessageFace(const PlacedLine& line, std::int64_t height) {
  return height > 0 && letterCount(line.text) >= kFewestWordLetters &&
         std::abs(line.box.height() - height) * 100 <= height * kSameFacePercent;
}

// The lines outside every bubble that may be a missed bubble's text.
std::vector<const PlacedLine*> leftOverLines(const std::vector<PlacedLine>& lines,
                                             const std::vector<bool>& isMessage,
                                             const std::vector<PlacedLine>& outside,
                                             std::int64_t width) {
  const std::int64_t height = messageHeight(lines, isMessage);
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
    if (line.box.bottom <= bottom && couldBeMessage(line, width) &&
        ((hasWords(line.text) && !isBesideBubble(line, lines)) || isInMessageFace(line, height)))
      leftOver.push_back(&line);
  }
  // A missed bubble's text may wrap onto a last line of one word ("home", "please?"): it is read
  // with the line above it.
  for (bool grew = true; grew;) {
    grew = false;
    for (const PlacedLine& line : outside) {
      if (std::ranges::find(leftOver, &line) != leftOver.end() || line.box.bottom > bottom ||
          !couldBeMessage(line, width))
        continue;
      const bool isContinuation = std::ranges::any_of(
          leftOver, [&](const PlacedLine* above) { return continues(line.box, above->box); });
      if (!isContinuation) continue;
      leftOver.push_back(&line);
      grew = true;
    }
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
  // The lines of one missed bubble take the side its text leans to together: a short last line
  // of his stands as far left as his longer lines.
  std::vector<const PlacedLine*> ordered = leftOver;
  std::ranges::sort(ordered, {}, [](const PlacedLine* line) { return line->box.top; });
  for (std::size_t first = 0, last = 0; first < ordered.size(); first = last) {
    std::int64_t left = ordered[first]->box.left, right = ordered[first]->box.right;
    for (last = first + 1;
         last < ordered.size() && continues(ordered[last]->box, ordered[last - 1]->box); ++last) {
      left = std::min(left, ordered[last]->box.left);
      right = std::max(right, ordered[last]->box.right);
    }
    for (std::size_t i = first; i < last; ++i) sided.push_back({ordered[i], left <= width - right});
  }
  std::ranges::stable_sort(sided, {}, [](const Sided& s) { return s.line->box.top; });
  return sided;
}

// Apps keep his bubbles to about four fifths of the screen's width, so his text never starts
// within this share (percent) of the width from its left edge; her text, beside an avatar, does.
constexpr std::int64_t kHisTextPercent = 20;

// A line that starts in her column, where the text of a bubble found as hers starts near the
// screen's left edge, is hers whatever the bubble it was found in says: over a dark photo or a
// doodle, her bubbles merge with the wallpaper into regions that reach the right edge and are
// taken for his. The column is the leftmost start of her bubbles' lines; a line is in it when it
// starts within half its height of it.
void sideByHerColumn(std::vector<Sided>& sided, std::int64_t width) {
  std::int64_t herLeft = INT64_MAX;
  for (const Sided& line : sided)
    if (line.isHers && line.line->bubble != nullptr)
      herLeft = std::min(herLeft, line.line->box.left);
  if (herLeft == INT64_MAX || herLeft * 100 >= width * kHisTextPercent) return;
  for (Sided& line : sided)
    if (!line.isHers && std::abs(line.line->box.left - herLeft) * 2 <= line.line->box.height())
      line.isHers = true;
}

// Apps size a bubble to its longest line: its text, and what it holds besides (a quote, a
// picture), stands at most this far (percent of the screen's width) inside each of its sides, a
// tail included. A bubble found wider has taken in wallpaper in its colour (a doodle's blob, a
// blurred photo's patch) or bubbles above and below it, and its box tells no side.
constexpr std::int64_t kLoosePercent = 8;
// How far a bubble's text stands inside its left side when none is told by the page's bubbles
// (percent of the screen's width).
constexpr std::int64_t kPaddingPercent = 3;

// What a bubble holds, in blocks parted by more than its tallest line's height: the lines of one
// message lie closer, and a name or a quote above them; two messages' texts lie two paddings and
// the gap between their bubbles apart. Each line and inset lies in one block; a block has the
// extent of what it holds.
struct Block {
  screenshot::PixelBox box = screenshot::kEmptyBox;
  std::vector<const PlacedLine*> lines;
  std::vector<screenshot::PixelBox> insets;
};

std::vector<Block> blocksOf(const ChatBubble& bubble, const std::vector<PlacedLine>& lines) {
  struct Item {
    screenshot::PixelBox box;
    const PlacedLine* line;  // null for an inset
  };
  std::vector<Item> items;
  std::int64_t tallest = 0;
  for (const PlacedLine& line : lines) {
    if (line.bubble != &bubble) continue;
    items.push_back(
        {{int(line.box.left), int(line.box.top), int(line.box.right), int(line.box.bottom)},
         &line});
    tallest = std::max(tallest, line.box.height());
  }
  if (items.empty()) return {};
  for (const screenshot::PixelBox& inset : bubble.insets) items.push_back({inset, nullptr});
  std::ranges::sort(items, {}, [](const Item& item) { return item.box.top; });
  std::vector<Block> blocks;
  int bottom = INT_MIN;
  for (const Item& item : items) {
    // A time or a receipt stands at the foot of its message, wherever its gap.
    const bool isClutter = item.line != nullptr && isClutterInBubble(item.line->text);
    if (blocks.empty() || (item.box.top - bottom > tallest && !isClutter)) blocks.emplace_back();
    Block& block = blocks.back();
    screenshot::include(block.box, item.box.left, item.box.top);
    screenshot::include(block.box, item.box.right - 1, item.box.bottom - 1);
    if (item.line != nullptr) {
      block.lines.push_back(item.line);
    } else {
      block.insets.push_back(item.box);
    }
    bottom = std::max(bottom, item.box.bottom);
  }
  return blocks;
}

// Whether a block stands further inside the bubble's left or right side than its text would. A
// block of times and receipts alone says nothing: they stand against one side of their bubble;
// nor does a mark of a few letters read off an icon on a bar.
bool isLoose(const Block& block, const ChatBubble& bubble, std::int64_t width) {
  const bool holdsText = std::ranges::any_of(block.lines, [](const PlacedLine* line) {
    return !isClutterInBubble(line->text) && letterCount(line->text) >= kFewestLetters;
  });
  if (!holdsText) return false;
  const std::int64_t slack = width * kLoosePercent / 100;
  return block.box.left - bubble.box.left > slack || bubble.box.right - block.box.right > slack;
}

// How far a bubble's text stands inside its left side, told by the bubbles whose blocks all fit
// (the least but a quarter of theirs, since a wallpaper touching a bubble only widens it).
int paddingOf(const std::vector<ChatBubble>& bubbles, const std::vector<PlacedLine>& lines,
              std::int64_t width) {
  std::vector<int> paddings;
  for (const ChatBubble& bubble : bubbles) {
    const auto blocks = blocksOf(bubble, lines);
    if (blocks.empty() || std::ranges::any_of(blocks, [&](const Block& block) {
          return isLoose(block, bubble, width);
        }))
      continue;
    int left = INT_MAX;
    for (const Block& block : blocks) left = std::min(left, block.box.left);
    paddings.push_back(std::max(0, left - bubble.box.left));
  }
  if (paddings.empty()) return int(width * kPaddingPercent / 100);
  const auto quarter = paddings.begin() + std::ptrdiff_t(paddings.size() / 4);
  std::ranges::nth_element(paddings, quarter);
  return *quarter;
}

// The bubbles with each one found too wide for a block it holds replaced by its blocks: each a
// bubble as wide as its text and the page's padding, in the colour found, with the ink found on
// its rows, and with its insets but one that holds all its lines (a quote leaves room for its
// reply: that inset is the message's own bubble). Sides are decided afresh, since a bubble found
// too wide stands in the wrong columns. The input field at the chat's foot is as wide as the
// screen allows, its placeholder one line against its left side: the lowest bubble holding a
// single line is kept. None found too wide leaves the bubbles as they are.
std::vector<ChatBubble> boxedByText(const std::vector<PlacedLine>& lines,
                                    const std::vector<ChatBubble>& bubbles, std::int64_t width) {
  const ChatBubble* lowest = nullptr;
  for (const PlacedLine& line : lines)
    if (lowest == nullptr || line.bubble->box.bottom > lowest->box.bottom) lowest = line.bubble;
  const int padding = paddingOf(bubbles, lines, width);
  std::vector<ChatBubble> boxed;
  bool isSplit = false;
  for (const ChatBubble& bubble : bubbles) {
    const auto blocks = blocksOf(bubble, lines);
    const bool isInputField =
        &bubble == lowest && blocks.size() == 1 && blocks.front().lines.size() == 1;
    const bool isTooWide = !isInputField && std::ranges::any_of(blocks, [&](const Block& block) {
      return isLoose(block, bubble, width);
    });
    if (!isTooWide) {
      boxed.push_back(bubble);
      continue;
    }
    isSplit = true;
    for (const Block& block : blocks) {
      if (block.lines.empty()) continue;
      const screenshot::PixelBox box{std::max(block.box.left - padding, bubble.box.left),
                                     std::max(block.box.top - padding, bubble.box.top),
                                     std::min(block.box.right + padding, bubble.box.right),
                                     std::min(block.box.bottom + padding, bubble.box.bottom)};
      ChatBubble& part = boxed.emplace_back(ChatBubble{box, bubble.colour, bubble.side, {}, {}});
      for (auto y = std::size_t(box.top - bubble.box.top);
           y < std::size_t(box.bottom - bubble.box.top) && y < bubble.ink.size(); ++y)
        part.ink.push_back(bubble.ink[y]);
      for (const screenshot::PixelBox& inset : block.insets) {
        const bool holdsAll = std::ranges::all_of(
            block.lines, [&](const PlacedLine* line) { return liesIn(line->box, inset); });
        if (!holdsAll) part.insets.push_back(inset);
      }
    }
  }
  if (isSplit) screenshot::decideBubbleSides(boxed, int(width));
  return boxed;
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
      if (line.bubble != nullptr) lines.push_back(std::move(line));
    const std::vector<ChatBubble> boxed = boxedByText(lines, bubbles, imageWidth);
    lines.clear();
    for (PlacedLine& line : placeLines(page, boxed)) {
      if (line.bubble == nullptr) {
        outside.push_back(std::move(line));
      } else if (!isInInset(line.box, *line.bubble)) {
        lines.push_back(std::move(line));
      }
    }
    std::vector<bool> isMessage = messageLines(lines);
    leaveOutPlaceholder(lines, isMessage);
    const auto leftOver = leftOverLines(lines, isMessage, outside, imageWidth);
    if (!holdTheText(lines, isMessage, leftOver)) {
      std::ranges::move(readPageWithoutBubbles(page, imageWidth), std::back_inserter(out));
      continue;
    }
    std::vector<Sided> sided = withLeftOver(lines, isMessage, leftOver, imageWidth);
    sideByHerColumn(sided, imageWidth);
    for (const Sided& line : sided)
      out.push_back((line.isHers ? "girl: " : "guy: ") + line.line->text);
  }
  return out;
}

}  // namespace lumeno::ocr
