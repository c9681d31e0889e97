/*
 * Checks buildTranscript, which turns an OCR result into transcript lines, and isIgnoredLine, the
 * clutter filter it uses. In reply mode each page's lines are grouped into columns by their left
 * edge: the leftmost column is labelled "girl: " and every other column "guy: ". Centred notices
 * and clutter far from any column are dropped. In the other mode clutter is dropped and text kept
 * without labels. The helpers build results from lines that set only left and right x; every box
 * spans y 10 to 40.
 */
#include "ocr/transcript.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ocr/ignored_line_patterns.h"

namespace lumeno::ocr {
namespace {

using Page = AzureOCRResult::AnalyzeResult::ReadResult;
using Line = Page::Line;
using Lines = std::vector<std::string>;

// `x0` and `x2` are the box's left and right edges, written as the first and third corners' x by
// makeLine.
struct LineSpec {
  std::string text;  // split into words at spaces
  std::int64_t x0 = 0;
  std::int64_t x2 = 0;
};

// The box is eight numbers, four corners from top left round to bottom left, x then y. Each word
// gets the whole line's box.
Line makeLine(const LineSpec& shape) {
  Line line{.boundingBox = {shape.x0, 10, shape.x2, 10, shape.x2, 40, shape.x0, 40}, .words = {}};
  std::istringstream words(shape.text);
  for (std::string word; words >> word;) {
    line.words.push_back(
        {.boundingBox = {shape.x0, 10, shape.x2, 10, shape.x2, 40, shape.x0, 40}, .text = word});
  }
  return line;
}

// One readResults page per inner list, in order, under a succeeded status.
AzureOCRResult resultWithPages(const std::vector<std::vector<LineSpec>>& pages) {
  AzureOCRResult result{.status = "succeeded", .analyzeResult = AzureOCRResult::AnalyzeResult{}};
  for (const auto& lineShapes : pages) {
    Page& page = result.analyzeResult->readResults.emplace_back();
    for (const auto& shape : lineShapes) page.lines.push_back(makeLine(shape));
  }
  return result;
}

// Reads `lines` as a single page in reply mode, 1000 pixels wide unless given.
Lines reply(const std::vector<LineSpec>& lines, std::int64_t width = 1000) {
  return buildTranscript(resultWithPages({lines}), width, /*isReplyMode=*/true);
}

TEST(TranscriptTest, LabelsAChatByColumn) {
  const Lines transcript = reply({
      {"Hey there", 40, 300},
      {"Hi! How are you?", 600, 960},
      {"Today 9:41 PM", 420, 580},
      {"Good, you?", 44, 250},
      {"Great", 603, 700},
      {"Sent", 598, 660},
  });
  // 40 and 44 share the left column and 598 to 603 the right one. The date stamp, centred at 500
  // and 160 wide, opens no column and is dropped. "Sent" matches a clutter pattern but is kept,
  // because it starts within the right column.
  EXPECT_EQ(transcript, (Lines{"girl: Hey there", "guy: Hi! How are you?", "girl: Good, you?",
                               "guy: Great", "guy: Sent"}));
}

TEST(TranscriptTest, CentredNarrowLinesOpenNoColumn) {
  // Centre 500 in a 1000-wide image: 300 wide is a notice, 700 wide is a bubble.
  EXPECT_EQ(reply({{"Hello", 40, 300}, {"Matched today", 350, 650}, {"Later", 600, 900}}),
            (Lines{"girl: Hello", "guy: Later"}));
  // "Later" at 152 is two pixels from the anchor at 150 that the wide bubble opened, so it joins
  // that guy column.
  EXPECT_EQ(reply({{"Hello", 40, 300}, {"A long message", 150, 850}, {"Later", 152, 500}}),
            (Lines{"girl: Hello", "guy: A long message", "guy: Later"}));
  // Four pixels off centre is still centred, five is not.
  EXPECT_EQ(reply({{"Hello", 40, 300}, {"Note", 358, 650}}), (Lines{"girl: Hello"}));
  // The notes' centres are (358 + 650) / 2 = 504 and (360 + 650) / 2 = 505.
  EXPECT_EQ(reply({{"Hello", 40, 300}, {"Note", 360, 650}}), (Lines{"girl: Hello", "guy: Note"}));
}

// 46 - 40 = 6 joins the anchor; 47 - 40 = 7 does not.
TEST(TranscriptTest, ColumnToleranceIsSixPixels) {
  EXPECT_EQ(reply({{"First", 40, 300}, {"Six off", 46, 300}, {"Right", 600, 900}}),
            (Lines{"girl: First", "girl: Six off", "guy: Right"}));
  // Seven off opens a column of its own, which is a guy column.
  EXPECT_EQ(reply({{"First", 40, 300}, {"Seven off", 47, 300}}),
            (Lines{"girl: First", "guy: Seven off"}));
  // An ignored line seven off every anchor is left out.
  EXPECT_EQ(reply({{"First", 40, 300}, {"Sent", 47, 300}}), (Lines{"girl: First"}));
}

TEST(TranscriptTest, AnchorsNeverMove) {
  // 46 joins 40; 52 is 12 from the anchor though only 6 from 46, so it opens a column.
  EXPECT_EQ(reply({{"a1 text", 40, 300}, {"b1 text", 46, 300}, {"c1 text", 52, 300}}),
            (Lines{"girl: a1 text", "girl: b1 text", "guy: c1 text"}));
}

TEST(TranscriptTest, EveryColumnButTheLeftmostIsGuy) {
  // "one here" opens the first column but is labelled guy: the girl label goes to the column with
  // the least left edge on the page, wherever it first appears.
  EXPECT_EQ(reply({{"one here", 420, 900},
                   {"two here", 600, 900},
                   {"three here", 700, 900},
                   {"left here", 40, 300}}),
            (Lines{"guy: one here", "guy: two here", "guy: three here", "girl: left here"}));
  // With only right-hand bubbles, the leftmost of them is the girl column.
  EXPECT_EQ(reply({{"one here", 600, 900}, {"two here", 700, 900}}),
            (Lines{"girl: one here", "guy: two here"}));
}

// "guy:" at 39 and the empty line at 41 are each one pixel from the anchor at 40. Both keep their
// place and the girl label, and the text "guy:" is not taken as a speaker.
TEST(TranscriptTest, IgnoredAndEmptyLinesAreStillLabelledNearAnAnchor) {
  Line empty = makeLine({"", 41, 300});
  AzureOCRResult result = resultWithPages({{{"Hey there", 40, 300}, {"guy:", 39, 100}}});
  result.analyzeResult->readResults[0].lines.push_back(empty);
  EXPECT_EQ(buildTranscript(result, 1000, true),
            (Lines{"girl: Hey there", "girl: guy:", "girl: "}));
}

// Lines that match clutter patterns open no column, so a page with only such lines gives nothing;
// an empty page gives nothing too.
TEST(TranscriptTest, PageWithoutAnchorContributesNothing) {
  EXPECT_EQ(reply({{"Sent", 40, 100}, {"9:41", 600, 700}}), Lines{});
  EXPECT_EQ(reply({}), Lines{});
}

// A box of two numbers instead of eight is left out, at the start of the page or at its end.
TEST(TranscriptTest, ShortBoxesAreLeftOut) {
  AzureOCRResult result = resultWithPages({{{"Hey there", 40, 300}}});
  Line shortBox = makeLine({"Where from", 40, 300});
  shortBox.boundingBox = {40, 10};
  auto& lines = result.analyzeResult->readResults[0].lines;
  lines.insert(lines.begin(), shortBox);
  lines.push_back(shortBox);
  EXPECT_EQ(buildTranscript(result, 1000, true), (Lines{"girl: Hey there"}));
}

// Page two's only line at 600 is the leftmost on its own page, so it is labelled girl. Page three
// has only clutter and no anchor, so it adds nothing.
TEST(TranscriptTest, PagesAreHandledInOrderWithTheirOwnColumns) {
  const AzureOCRResult result = resultWithPages({
      {{"Page one left", 40, 300}, {"Page one right", 600, 900}},
      {{"Page two only", 600, 900}},
      {{"Sent", 40, 100}},
  });
  EXPECT_EQ(buildTranscript(result, 1000, true),
            (Lines{"girl: Page one left", "guy: Page one right", "girl: Page two only"}));
}

// Left and right edges sit at the int64 limits, reversed on the second line, and the width is
// INT64_MAX. The expected labels still follow the left edges. A negative width still labels a lone
// line girl.
TEST(TranscriptTest, ExtremeCoordinatesDoNotOverflow) {
  EXPECT_EQ(
      reply({{"Far left", INT64_MIN, INT64_MAX}, {"Far right", INT64_MAX, INT64_MIN}}, INT64_MAX),
      (Lines{"girl: Far left", "guy: Far right"}));
  EXPECT_EQ(reply({{"Negative width", 40, 300}}, -1000), (Lines{"girl: Negative width"}));
}

TEST(TranscriptTest, OtherModeKeepsLinesVerbatimWithoutClutter) {
  const AzureOCRResult result = resultWithPages({{
      {"Loves hiking and dogs", 40, 900},
      {"Edit profile", 40, 900},
      {"12 km", 40, 900},
      {"3 miles away", 40, 900},
      {"5", 40, 900},
      {"zzz", 40, 900},
      {"Mondays are for brunch", 40, 900},
      {"guy:", 40, 900},
      {"Coffee   snob", 500, 500},
  }});
  // Every line but the first and last matches a clutter pattern, "Mondays" through MON. Runs of
  // spaces are closed up, and a zero-width box is kept, since positions play no part in this mode.
  EXPECT_EQ(buildTranscript(result, 1000, false), (Lines{"Loves hiking and dogs", "Coffee snob"}));
}

// The box is emptied entirely and the line is still kept.
TEST(TranscriptTest, OtherModeDoesNotReadBoxes) {
  AzureOCRResult result = resultWithPages({{{"Loves hiking", 0, 0}}});
  result.analyzeResult->readResults[0].lines[0].boundingBox.clear();
  EXPECT_EQ(buildTranscript(result, 1000, false), (Lines{"Loves hiking"}));
}

TEST(TranscriptTest, NoAnalyzeResultOrNoPagesGiveNoLines) {
  // A result without analyzeResult and one with no pages both give no lines in either mode.
  for (bool isReplyMode : {true, false}) {
    EXPECT_EQ(buildTranscript({.status = "succeeded", .analyzeResult = {}}, 1000, isReplyMode),
              Lines{});
    EXPECT_EQ(buildTranscript(resultWithPages({}), 1000, isReplyMode), Lines{});
  }
}

TEST(IgnoredLinePatternsTest, NotableCatches) {
  struct Case {
    const char* text;
    bool isIgnored;
  };
  // The commented cases show that patterns match inside ordinary words. "edit profile" and "Zz"
  // show that matching is case-sensitive. "12 km" is caught where "123 km" is not. A lone emoji or
  // Cyrillic line is caught, but an emoji with Latin letters is not.
  const Case cases[] = {
      {"Loves hiking and dogs", false},
      {"how was your weekend?", false},
      {"Hi! How are you?", false},
      {"money", true},         // MON
      {"month", true},         // MON
      {"showed", true},        // WED
      {"friend", true},        // FRI
      {"conversation", true},  // SAT
      {"sunny", true},         // SUN
      {"present", true},       // Sent
      {"knowledge", true},     // Edge
      {"attention", true},     // ATT
      {"Edit profile", true},
      {"Edit   profile", true},
      {"edit profile", false},  // case-sensitive
      {"12 km", true},
      {"12 km.", true},
      {"123 km", false},
      {"3 miles away", true},
      {"1 mile away", true},
      {"less than a mile away", true},
      {"\xF0\x9F\x98\x82\xF0\x9F\x94\xA5", true},                  // emoji only
      {"\xF0\x9F\x98\x82 ok", false},                              // emoji with letters
      {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", true},  // Cyrillic only
      {"", true},
      {"x", true},
      {"zzz", true},
      {"Zz", false},  // same letter, different case
      {"9:41", true},
      {"Today 9:41 PM", true},
      {"10:30 am", true},
      {"23:59", true},
      {"YOU MATCHED WITH ANNA ON 01/02/24", true},
      {"Tue, Mar 12, 18:05", true},
      {"GUY:", true},
      {"girl: hi there", false},
      {"Type a message..", true},
      {"LTE", true},
      {"followers", true},
      {"Straight", true},
      {"ok", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isIgnoredLine(c.text), c.isIgnored) << c.text;
}

TEST(IgnoredLinePatternsTest, InvalidUtf8IsHandled) {
  // A stray invalid byte inside ordinary text does not make the line clutter; a line of invalid
  // bytes alone is.
  EXPECT_FALSE(isIgnoredLine("hello \xff there"));
  EXPECT_TRUE(isIgnoredLine("\xff\xfe"));
}

}  // namespace
}  // namespace lumeno::ocr
