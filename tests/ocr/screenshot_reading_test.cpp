#include "ocr/screenshot_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "ocr/transcript.h"
#include "ocr/transcript_join.h"

namespace lumeno::ocr {
namespace {

using Page = AzureOCRResult::AnalyzeResult::ReadResult;
using Line = Page::Line;
using Lines = std::vector<std::string>;

// A line of text on a chat screen, in the pixels of the screenshot as taken (1080 wide).
struct ScreenLine {
  std::string text;
  int left, right, top, bottom;
};

constexpr int kScreenWidth = 1080;
constexpr int kCharWidth = 17;
constexpr int kLineHeight = 34;

// Deterministic draws for the chats below.
class Draws {
 public:
  explicit Draws(unsigned seed) : state_(seed * 2654435761u + 1) {}
  unsigned next(unsigned bound) {
    state_ = state_ * 1103515245u + 12345u;
    return (state_ >> 16) % bound;
  }

 private:
  unsigned state_;
};

// Words that no clutter pattern catches.
const char* const kWords[] = {"hey",    "how",   "was",  "your",  "day",   "pretty", "good",
                              "thanks", "what",  "are",  "you",   "up",    "to",     "later",
                              "coffee", "maybe", "soon", "great", "where", "do",     "live",
                              "near",   "the",   "park", "love",  "that",  "place",  "yes",
                              "really", "cool",  "nice", "pick",  "me",    "at",     "eight",
                              "deal",   "see",   "then", "bring", "a",     "book",   "dog"};

std::string message(Draws& draws, int number) {
  if (draws.next(9) == 0) return draws.next(2) ? "haha" : "yes really";
  std::string text = std::to_string(number);
  for (unsigned words = 2 + draws.next(5); words > 0; --words)
    text += std::string(" ") + kWords[draws.next(std::size(kWords))];
  return text;
}

// The header of the chat screen: the status bar's time (in her column's left edge, so the column
// rules keep it), the name and the status centred.
std::vector<ScreenLine> header() {
  return {
      {"9:41", 50, 130, 18, 48}, {"Anna", 500, 580, 90, 124}, {"Active now", 455, 625, 130, 160}};
}

// A long chat: bubbles of one to three lines, her lines at the left (a pixel or two apart), his
// right-aligned, a date stamp now and then, a stretch of his messages alone, then the input bar.
std::vector<ScreenLine> drawChat(int messages, unsigned seed, int top) {
  Draws draws(seed);
  std::vector<ScreenLine> lines;
  int y = top;
  for (int i = 0; i < messages; ++i) {
    if (i % 11 == 5) {
      lines.push_back({"Today 9:41 PM", 430, 650, y, y + 28});
      y += 60;
    }
    const bool isHers = i >= 20 && i < 28 ? false : draws.next(2) == 0;
    for (unsigned row = 1 + draws.next(3); row > 0; --row) {
      const std::string text = message(draws, i);
      const int width = kCharWidth * int(text.size());
      const int left = isHers ? 48 + int(draws.next(3)) : 1032 - int(draws.next(3)) - width;
      lines.push_back({text, left, left + width, y, y + kLineHeight});
      y += kLineHeight + 12;
    }
    y += 30;
  }
  return lines;
}

ScreenLine inputBar(int top) {
  return {"Type a message...", 50, 340, top + 40, top + 74};
}

Line ocrLine(const std::string& text, int left, int top, int right, int bottom) {
  Line line{.boundingBox = {left, top, right, top, right, bottom, left, bottom}, .words = {}};
  std::istringstream words(text);
  for (std::string word; words >> word;)
    line.words.push_back({.boundingBox = line.boundingBox, .text = word});
  return line;
}

// What the reader gives for a screenshot of `lines`, `height` pixels tall: the lines it shows
// whole, and those that its edges cut but that show at least half their height, read in part (every
// third letter wrong), all in the pixels of the upload, shrunk as the OCR client shrinks it.
// `misread` may change a reading.
ScreenshotReading read(const std::vector<ScreenLine>& lines, int height,
                       const std::function<std::string(const std::string&)>& misread = {}) {
  const double scale = std::min(1.0, 1200.0 / std::max(kScreenWidth, height));
  ScreenshotReading reading{
      .result = {.status = "succeeded", .analyzeResult = AzureOCRResult::AnalyzeResult{}},
      .imageWidth = std::int64_t(kScreenWidth * scale),
      .imageHeight = std::int64_t(height * scale),
      .uploadScale = scale,
      .isReplyMode = true,
      .bubbles = std::nullopt};
  Page& page = reading.result.analyzeResult->readResults.emplace_back();
  for (const ScreenLine& line : lines) {
    const int top = std::max(line.top, 0), bottom = std::min(line.bottom, height);
    if ((bottom - top) * 2 < line.bottom - line.top) continue;
    std::string text = misread ? misread(line.text) : line.text;
    if (bottom - top < line.bottom - line.top) {
      for (std::size_t i = 2; i < text.size(); i += 3)
        if (text[i] != ' ') text[i] = 'x';
    }
    auto at = [scale](int v) { return int(std::lround(v * scale)); };
    page.lines.push_back(ocrLine(text, at(line.left), at(top), at(line.right), at(bottom)));
  }
  return reading;
}

// The lines of `lines` between `top` and `bottom`, moved up by `top`.
std::vector<ScreenLine> window(const std::vector<ScreenLine>& lines, int top, int bottom) {
  std::vector<ScreenLine> shown;
  for (ScreenLine line : lines) {
    if (line.bottom <= top || line.top >= bottom) continue;
    line.top -= top;
    line.bottom -= top;
    shown.push_back(line);
  }
  return shown;
}

// Where two transcripts first differ, for a failure's message.
std::string firstDifference(const Lines& got, const Lines& want) {
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  return "line " + std::to_string(i) + ": \"" + (i < got.size() ? got[i] : "(none)") +
         "\" instead of \"" + (i < want.size() ? want[i] : "(none)") + "\"";
}

Lines joined(const std::vector<ScreenshotReading>& readings) {
  return joinedTranscript(readings, 1200, SIZE_MAX).lines;
}

// Tops of screenshots `height` tall, `step` apart (the second `phase` further), the last at the
// foot of a screen `total` tall.
std::vector<int> tops(int total, int height, int step, int phase) {
  std::vector<int> out{0};
  for (int top = step + phase; top + height < total; top += step) out.push_back(top);
  if (total - height > out.back()) out.push_back(total - height);
  return out;
}

TEST(ScreenshotReadingTest, AChatCutIntoOverlappingScreenshotsJoinsBackWhole) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    std::vector<ScreenLine> screen = header();
    std::ranges::copy(drawChat(60, seed, 200), std::back_inserter(screen));
    const int total = screen.back().bottom + 140;
    screen.push_back(inputBar(screen.back().bottom + 30));
    const Lines whole = transcriptLines(read(screen, total));
    ASSERT_GT(whole.size(), 100u);
    ASSERT_EQ(whole.front(), "girl: 9:41");
    ASSERT_EQ(whole.back(), "girl: Type a message...");

    for (const int height : {560, 1300, 2300}) {
      for (const int overlap : {170, 260, 410}) {
        // Each overlap keeps at least one line whole on both screenshots.
        for (int phase = 0; phase < overlap - 120; phase += 13) {
          std::vector<ScreenshotReading> readings;
          for (const int top : tops(total, height, height - overlap, phase))
            readings.push_back(read(window(screen, top, top + height), height));
          ASSERT_GE(readings.size(), 2u);
          const Lines lines = joined(readings);
          EXPECT_TRUE(lines == whole)
              << firstDifference(lines, whole) << ", seed " << seed << ", screenshots " << height
              << " tall, " << overlap << " overlapping, phase " << phase;
        }
      }
    }
  }
}

TEST(ScreenshotReadingTest, ScreenshotsWithTheirOwnHeaderAndInputBarJoinAsOneTallScreen) {
  // Scrolling a chat: every screenshot shows the header, a part of the chat, the input bar.
  const std::vector<ScreenLine> chat = drawChat(40, 7, 0);
  const int chatHeight = chat.back().bottom + 20;
  std::vector<ScreenLine> tall = header();
  for (ScreenLine line : chat) {
    line.top += 200;
    line.bottom += 200;
    tall.push_back(line);
  }
  tall.push_back(inputBar(200 + chatHeight));
  const Lines whole = transcriptLines(read(tall, 200 + chatHeight + 140));

  const int viewport = 1500;
  for (int phase = 0; phase < 60; phase += 7) {
    std::vector<ScreenshotReading> readings;
    for (const int top : tops(chatHeight, viewport, viewport - 300, phase)) {
      std::vector<ScreenLine> screen = header();
      for (ScreenLine line : window(chat, top, top + viewport)) {
        // The header covers what scrolls under it, the input bar what scrolls below.
        line.top += 200;
        line.bottom += 200;
        line.top = std::max(line.top, 200);
        line.bottom = std::min(line.bottom, 200 + viewport);
        if ((line.bottom - line.top) * 2 >= kLineHeight) screen.push_back(line);
      }
      screen.push_back(inputBar(200 + viewport));
      readings.push_back(read(screen, 200 + viewport + 140));
    }
    const Lines lines = joined(readings);
    EXPECT_TRUE(lines == whole) << firstDifference(lines, whole) << ", phase " << phase;
  }
}

TEST(ScreenshotReadingTest, MisreadsInTheOverlapAreTolerated) {
  std::vector<ScreenLine> screen = header();
  std::ranges::copy(drawChat(50, 11, 200), std::back_inserter(screen));
  const int total = screen.back().bottom + 40;
  const Lines whole = transcriptLines(read(screen, total));

  int piece = 0;
  std::vector<ScreenshotReading> readings;
  for (const int top : tops(total, 1400, 1000, 0)) {
    ++piece;
    // Each screenshot misreads other lines: a letter, a letter dropped, a time read into it.
    readings.push_back(read(window(screen, top, top + 1400), 1400, [&](const std::string& text) {
      const std::size_t kind = (text.size() + piece) % 5;
      if (kind == 0 && text.size() > 6) return text.substr(0, 3) + "l" + text.substr(4);
      if (kind == 1 && text.size() > 12) return text.substr(0, 8) + text.substr(9);
      if (kind == 2) return text + " 9:4" + std::to_string(piece);
      return text;
    }));
  }
  const Lines lines = joined(readings);
  ASSERT_EQ(lines.size(), whole.size()) << firstDifference(lines, whole);
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_TRUE(isSameLine(lines[i], whole[i])) << lines[i] << " | " << whole[i];
}

TEST(ScreenshotReadingTest, ScreenshotsThatDoNotOverlapKeepEveryLine) {
  std::vector<ScreenLine> screen = header();
  std::ranges::copy(drawChat(30, 5, 200), std::back_inserter(screen));
  const std::vector<ScreenshotReading> readings = {read(window(screen, 0, 900), 900),
                                                   read(window(screen, 1000, 1900), 900)};
  Lines both = transcriptLines(readings[0]);
  const Lines second = transcriptLines(readings[1]);
  both.insert(both.end(), second.begin(), second.end());
  EXPECT_EQ(joined(readings), both);
  EXPECT_GT(second.size(), 5u);
}

TEST(ScreenshotReadingTest, HisBubblesAloneKeepHerColumnFromTheOtherScreenshots) {
  const std::vector<ScreenLine> screen = {{"are you free", 48, 300, 0, 34},
                                          {"sure what time", 700, 1032, 60, 94},
                                          {"eight is good", 740, 1032, 120, 154},
                                          {"see you then", 760, 1032, 180, 214}};
  const std::vector<ScreenshotReading> readings = {read(window(screen, 0, 160), 160),
                                                   read(window(screen, 100, 260), 160)};
  // Read alone, the second screenshot's leftmost column is his.
  EXPECT_EQ(transcriptLines(readings[1]), (Lines{"girl: eight is good", "guy: see you then"}));
  EXPECT_EQ(joined(readings), (Lines{"girl: are you free", "guy: sure what time",
                                     "guy: eight is good", "guy: see you then"}));
}

TEST(ScreenshotReadingTest, OneScreenshotGivesTodaysTranscript) {
  std::vector<ScreenLine> screen = header();
  std::ranges::copy(drawChat(20, 3, 200), std::back_inserter(screen));
  for (const bool isReplyMode : {true, false}) {
    ScreenshotReading reading = read(screen, 2400);
    reading.isReplyMode = isReplyMode;
    const Lines today = buildTranscript(reading.result, reading.imageWidth, isReplyMode);
    EXPECT_EQ(transcriptLines(reading), today);
    EXPECT_EQ(joinedTranscript({reading}, 1200).lines, today);
  }
}

}  // namespace
}  // namespace lumeno::ocr
