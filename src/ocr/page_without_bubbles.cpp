#include "ocr/page_without_bubbles.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "ocr/ignored_line_patterns.h"
#include "ocr/line_box.h"
#include "ocr/transcript.h"

namespace lumeno::ocr {
namespace {

using Page = AzureOCRResult::AnalyzeResult::ReadResult;

// The status bar and the header end above this share (percent) of the screen's width, counted from
// its top; the first message ends below it (a portrait phone's header ends at 13% to 22%).
constexpr std::int64_t kTopBandPercent = 23;
// A notice or a date line is centred, its middle within this share (percent) of the width from the
// screen's, and narrower than this share (percent) of it: a message that wide from an indented
// column reaches further right.
constexpr std::int64_t kCentredPercent = 3;
constexpr std::int64_t kNoticeWidestPercent = 60;
// Lines whose left edges lie within this many pixels, or this share (percent, tenths) of the
// width, stand in one column.
constexpr std::int64_t kColumnPixels = 6;
constexpr std::int64_t kColumnPerMille = 10;
// A page is of one column when the text in every other column is at most this share (percent) of
// the text in the column holding the most: right-aligned lines start at many different edges.
constexpr std::int64_t kOtherColumnsPercent = 25;
// A line starts a message (a name, or its text) when the blank above it is at least this share
// (percent) of the line's height: lines of one paragraph lie closer.
constexpr std::int64_t kGroupGapPercent = 60;
// A sender's name is short.
constexpr std::size_t kNameWords = 3;

struct ColumnLine {
  std::string text;
  LineBox box;
};

std::size_t wordCount(const std::string& text) {
  std::size_t words = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] != ' ' && (i == 0 || text[i - 1] == ' ')) ++words;
  return words;
}

bool isCentred(const LineBox& box, std::int64_t width) {
  const std::int64_t middle = box.left + box.right;  // twice the middle, against the width
  return std::abs(middle - width) * 100 <= 2 * width * kCentredPercent &&
         (box.right - box.left) * 100 < width * kNoticeWidestPercent;
}

}  // namespace

bool liesAmongMessages(const LineBox& box, std::int64_t imageWidth) {
  return box.bottom * 100 > imageWidth * kTopBandPercent && !isCentred(box, imageWidth);
}

namespace {

// The lines of the message column, top to bottom; none when the page has more than one column.
std::vector<ColumnLine> messageColumn(const Page& page, std::int64_t width) {
  std::vector<ColumnLine> candidates;
  for (const auto& line : page.lines) {
    const auto box = lineBoxOf(line);
    std::string text = lineText(line);
    if (!box || isIgnoredLine(text) || !liesAmongMessages(*box, width)) continue;
    candidates.push_back({std::move(text), *box});
  }
  if (candidates.empty()) return {};
  // Columns opened from the left: each left edge joins the column whose first edge lies close.
  const std::int64_t tolerance = std::max(kColumnPixels, width * kColumnPerMille / 1000);
  std::vector<const ColumnLine*> byLeft;
  for (const ColumnLine& line : candidates) byLeft.push_back(&line);
  std::ranges::sort(byLeft, {}, [](const ColumnLine* line) { return line->box.left; });
  std::map<std::int64_t, std::size_t> characters;  // by the column's first left edge
  std::int64_t anchor = byLeft.front()->box.left;
  for (const ColumnLine* line : byLeft) {
    if (line->box.left - anchor > tolerance) anchor = line->box.left;
    characters[anchor] += line->text.size();
  }
  const auto heaviest =
      std::ranges::max_element(characters, {}, [](const auto& column) { return column.second; });
  const auto isInColumn = [&](const ColumnLine& line) {
    return line.box.left >= heaviest->first && line.box.left - heaviest->first <= tolerance;
  };
  // The text of other columns, but for the pieces of a column's line cut off at a wide space.
  std::size_t others = 0;
  for (const ColumnLine& line : candidates) {
    const bool isPiece = std::any_of(candidates.begin(), candidates.end(), [&](const auto& other) {
      return isInColumn(other) && other.box.top < line.box.bottom &&
             line.box.top < other.box.bottom;
    });
    if (!isPiece) others += line.text.size();
  }
  if (heaviest->first * 2 >= width || others * 100 > heaviest->second * kOtherColumnsPercent)
    return {};
  std::vector<ColumnLine> column;
  for (ColumnLine& line : candidates) {
    if (isInColumn(line)) column.push_back(std::move(line));
  }
  std::ranges::sort(column, {}, [](const ColumnLine& line) { return line.box.top; });
  return column;
}

bool startsMessage(const std::vector<ColumnLine>& column, std::size_t index) {
  if (index == 0) return true;
  const LineBox &box = column[index].box, &above = column[index - 1].box;
  return (box.top - above.bottom) * 100 >= box.height() * kGroupGapPercent;
}

// Which lines of the column are senders' names: a short line that starts a message and is set apart
// from the text under it, whose first line is then no name; or a short line starting a message
// whose text starts another message too (a name seen twice).
std::vector<bool> senderNames(const std::vector<ColumnLine>& column) {
  std::map<std::string, int> heads;
  for (std::size_t i = 0; i < column.size(); ++i)
    if (startsMessage(column, i) && wordCount(column[i].text) <= kNameWords)
      ++heads[column[i].text];
  std::vector<bool> isName(column.size());
  for (std::size_t i = 0; i < column.size(); ++i) {
    if (!startsMessage(column, i) || wordCount(column[i].text) > kNameWords) continue;
    const bool isAfterName = i > 0 && isName[i - 1];
    const bool isSetApart = i + 1 < column.size() && startsMessage(column, i + 1);
    isName[i] = (isSetApart && !isAfterName) || heads[column[i].text] > 1;
  }
  return isName;
}

}  // namespace

std::vector<std::string> readPageWithoutBubbles(const Page& page, std::int64_t imageWidth) {
  const std::vector<ColumnLine> column = messageColumn(page, imageWidth);
  if (column.empty()) {
    AzureOCRResult single{.status = "succeeded", .analyzeResult = AzureOCRResult::AnalyzeResult{}};
    single.analyzeResult->readResults.push_back(page);
    return buildTranscript(single, imageWidth, true);
  }
  const std::vector<bool> isName = senderNames(column);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < column.size(); ++i)
    if (!isName[i]) out.push_back("girl: " + column[i].text);
  return out;
}

}  // namespace lumeno::ocr
