#include "ocr/screenshot_overlap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "drawn_chat.h"
#include "platform/image_decoder.h"
#include "platform/image_encoder.h"

namespace lumeno::ocr {
namespace {

using namespace drawn;

// The image after a round trip through JPEG, as a screenshot shared by a messenger comes back.
Image throughJpeg(const Image& image) {
  return platform::decodeImage(platform::encodeJpeg(image, 0.8).value()).value();
}

double meanDifference(const Image& a, const Image& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(a.pixels[i] - b.pixels[i]);
  return sum / static_cast<double>(a.pixels.size());
}

TEST(ScreenshotOverlapTest, CropsOfOneScreenshotStitchBackToIt) {
  const int width = 540;
  const Image whole = drawScreen(drawConversation(width, 1000, 3), 0, 1000);
  // The overlaps hold at least part of a line of text wherever they are cut.
  for (int overlap : {120, 250, 500}) {
    for (int end = overlap + 40; end <= whole.pixelHeight - 40; end += 97) {
      const Image earlier = cropRows(whole, 0, end);
      const Image later = cropRows(whole, end - overlap, whole.pixelHeight);
      const auto found = findScreenshotOverlap(earlier, later);
      ASSERT_TRUE(found.has_value()) << "cut at " << end << ", overlap " << overlap;
      EXPECT_EQ(found->shift, end - overlap) << "cut at " << end;
      const Image stitched = stitchScreenshots(earlier, later, *found);
      ASSERT_EQ(stitched.pixelHeight, whole.pixelHeight) << "cut at " << end;
      EXPECT_TRUE(stitched.pixels == whole.pixels) << "cut at " << end << ", overlap " << overlap;
    }
  }
}

TEST(ScreenshotOverlapTest, ScrolledScreensKeepEachBandOnce) {
  const int width = 480, messageRows = 700;
  const Image conversation = drawConversation(width, 2000, 11);
  struct Case {
    std::string name;
    std::vector<int> scrolls;
    bool isJpeg;
  };
  const std::vector<Case> cases = {
      {"two screens", {0, 450}, false},
      {"three screens, a little each time", {100, 250, 420}, false},
      {"a screen scrolled by one row", {300, 301}, false},
      {"the same screen twice", {500, 500}, false},
      {"two screens through JPEG", {0, 450}, true},
      {"three screens through JPEG", {0, 333, 777}, true},
  };
  for (const Case& c : cases) {
    // Each screen's clock shows a later minute.
    std::vector<Image> screens;
    for (std::size_t i = 0; i < c.scrolls.size(); ++i) {
      Image screen = drawScreen(conversation, c.scrolls[i], messageRows, 41 + int(i));
      screens.push_back(c.isJpeg ? throughJpeg(screen) : std::move(screen));
    }
    Image stitched = screens[0];
    int lastTop = 0;
    for (std::size_t i = 1; i < screens.size(); ++i) {
      const auto found = findScreenshotOverlap(stitched, screens[i], lastTop);
      ASSERT_TRUE(found.has_value()) << c.name << ", screen " << i;
      EXPECT_EQ(found->shift, lastTop + c.scrolls[i] - c.scrolls[i - 1]) << c.name;
      stitched = stitchScreenshots(stitched, screens[i], *found);
      lastTop = found->shift;
    }
    const int scrolled = c.scrolls.back() - c.scrolls.front();
    const Image expected =
        stacked({drawHeader(width, 41),
                 cropRows(conversation, c.scrolls.front(), c.scrolls.back() + messageRows),
                 drawInputBar(width)});
    ASSERT_EQ(stitched.pixelHeight, screens[0].pixelHeight + scrolled) << c.name;
    if (c.isJpeg) {
      // No further from the drawing than one screen's JPEG is from its own.
      const double noise =
          meanDifference(screens[0], drawScreen(conversation, c.scrolls[0], messageRows, 41));
      EXPECT_LT(meanDifference(stitched, expected), 1.25 * noise) << c.name;
    } else {
      EXPECT_TRUE(stitched.pixels == expected.pixels) << c.name;
    }
  }
}

TEST(ScreenshotOverlapTest, ScreenshotsThatShareNoContentDoNotStitch) {
  const int width = 480;
  const Image conversation = drawConversation(width, 3000, 5);
  // Content, then 300 blank rows, then content again.
  const Image gapped =
      stacked({cropRows(conversation, 0, 600), filledImage(width, 300, 236, 238, 242),
               cropRows(conversation, 1000, 1600)});
  struct Case {
    std::string name;
    Image earlier, later;
  };
  const std::vector<Case> cases = {
      {"screens that do not overlap", drawScreen(conversation, 0, 700),
       drawScreen(conversation, 900, 700)},
      {"screens of two chats of one app", drawScreen(conversation, 0, 700),
       drawScreen(drawConversation(width, 700, 6), 0, 700)},
      {"crops that share blank rows alone, together taller than a screen", cropRows(gapped, 0, 800),
       cropRows(gapped, 700, gapped.pixelHeight)},
      {"different widths", drawScreen(conversation, 0, 700),
       drawScreen(drawConversation(width + 2, 1000, 5), 100, 700)},
      {"a blank screen twice", filledImage(width, 900, 255, 255, 255),
       filledImage(width, 900, 255, 255, 255)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(findScreenshotOverlap(c.earlier, c.later).has_value()) << c.name;
  }
}

// Whether rows [from, to) of `image` are all the same as row `from`.
bool isRunOfOneRow(const Image& image, int from, int to) {
  const std::size_t rowBytes = static_cast<std::size_t>(image.pixelWidth) * image.channels;
  for (int y = from + 1; y < to; ++y) {
    if (!std::equal(image.pixels.begin() + y * rowBytes, image.pixels.begin() + (y + 1) * rowBytes,
                    image.pixels.begin() + from * rowBytes))
      return false;
  }
  return true;
}

// The runs [begin, end) of at least `minRows` equal rows with other rows on both sides.
std::vector<std::pair<int, int>> gapsOf(const Image& image, int minRows) {
  std::vector<std::pair<int, int>> gaps;
  for (int y = 1; y < image.pixelHeight;) {
    int end = y + 1;
    while (end < image.pixelHeight && isRunOfOneRow(image, y, end + 1)) ++end;
    if (end - y >= minRows && end < image.pixelHeight && !isRunOfOneRow(image, y - 1, y + 1))
      gaps.push_back({y, end});
    y = end;
  }
  return gaps;
}

TEST(ScreenshotOverlapTest, CropsCutBetweenLinesWithBlankRowsAloneInCommonJoinThere) {
  const int width = 480;
  const Image whole = drawScreen(drawConversation(width, 900, 3), 0, 900);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  const auto gaps = gapsOf(whole, 8);
  ASSERT_GE(gaps.size(), 10u);
  for (const auto& [begin, end] : gaps) {
    // Gaps between the lines of the chat, not of its bands.
    if (begin < headerHeight(width) || end > whole.pixelHeight - inputBarHeight(width)) continue;
    for (int overlap : {0, 1, 4, 8}) {
      for (int from = begin; from + overlap <= end; from += 5) {
        const std::string where = "gap [" + std::to_string(begin) + ", " + std::to_string(end) +
                                  "), overlap from " + std::to_string(from) + ", " +
                                  std::to_string(overlap) + " rows";
        // A cut a row from a line of text is no cut between lines.
        if (from + overlap - begin < 2 || end - from < 2) continue;
        const Image earlier = cropRows(whole, 0, from + overlap);
        const Image later = cropRows(whole, from, whole.pixelHeight);
        const auto found = findScreenshotOverlap(earlier, later);
        ASSERT_TRUE(found.has_value()) << where;
        const Image stitched = stitchScreenshots(earlier, later, *found);
        // The whole, but for the gap's height, which differs by no more than the blank rows of
        // the shorter crop's side of the cut, as many as the overlap could have been.
        const int taller = stitched.pixelHeight - whole.pixelHeight;
        EXPECT_LE(std::abs(taller), std::min(from + overlap - begin, end - from)) << where;
        const int gapRows = end - begin + taller;
        ASSERT_GT(gapRows, 0) << where;
        EXPECT_TRUE(std::equal(whole.pixels.begin(), whole.pixels.begin() + begin * rowBytes,
                               stitched.pixels.begin()))
            << where;
        EXPECT_TRUE(isRunOfOneRow(stitched, begin, begin + gapRows)) << where;
        EXPECT_TRUE(std::equal(whole.pixels.begin() + end * rowBytes, whole.pixels.end(),
                               stitched.pixels.begin() + (end + taller) * rowBytes))
            << where;
      }
    }
  }
}

// A chat of bubbles of three lines each: its gaps between lines are of one height, those between
// bubbles of another.
Image evenlySpacedChat(int width, int bubbles) {
  const int lineHeight = 16, lineGap = 10, bubbleGap = 30;
  Image chat = filledImage(width, bubbles * (3 * (lineHeight + lineGap) + bubbleGap) + bubbleGap,
                           236, 238, 242);
  Draws draws(21);
  for (int i = 0, y = bubbleGap; i < bubbles; ++i) {
    const int left = i % 2 == 0 ? 16 : width / 3, right = i % 2 == 0 ? width * 2 / 3 : width - 16;
    const int height = 3 * (lineHeight + lineGap) + lineGap;
    fillBox(chat, left, y, right, y + height, 255, 255, 255);
    for (int line = 0; line < 3; ++line)
      drawTextLine(chat, draws, left + 10, right - 10, y + lineGap + line * (lineHeight + lineGap),
                   lineHeight);
    y += height + bubbleGap;
  }
  return chat;
}

TEST(ScreenshotOverlapTest, BlankJoinKeepsTheGapsOfTheChat) {
  const Image whole = evenlySpacedChat(400, 8);
  const auto gaps = gapsOf(whole, 10);
  ASSERT_GE(gaps.size(), 10u);
  // In a gap between two lines of one bubble and between two bubbles, cut at several places
  // with several overlaps: the gaps around tell its height back. (Above the first gap, the top of
  // the first bubble, there is no text: no cut there is between two lines.)
  for (std::size_t i = 1; i < gaps.size(); ++i) {
    const auto [begin, end] = gaps[i];
    for (int overlap : {2, 4, 6}) {
      for (int from = begin + 1; from + overlap <= end - 1; from += 3) {
        const Image earlier = cropRows(whole, 0, from + overlap);
        const Image later = cropRows(whole, from, whole.pixelHeight);
        const auto found = findScreenshotOverlap(earlier, later);
        ASSERT_TRUE(found.has_value()) << "gap at " << begin << ", cut at " << from;
        EXPECT_TRUE(stitchScreenshots(earlier, later, *found).pixels == whole.pixels)
            << "gap at " << begin << ", cut at " << from << ", overlap " << overlap;
      }
    }
  }
}

TEST(ScreenshotOverlapTest, BlankRowsDoNotJoinScreensOrUnlikeRows) {
  const int width = 480;
  const Image conversation = drawConversation(width, 3000, 5);
  // Each whole screen ends under its input field, and begins above its clock, in rows of one
  // colour: short screens, so that two together are no taller than one phone screen.
  const Image first = drawScreen(conversation, 0, 200),
              second = drawScreen(conversation, 1200, 200);
  // A chat whose background is a shade darker, cut in a gap between its bubbles.
  Image darker = conversation;
  for (auto& channel : darker.pixels)
    if (channel >= 236 && channel <= 242) channel -= 20;
  const auto gaps = gapsOf(conversation, 20);
  ASSERT_FALSE(gaps.empty());
  const int cut = (gaps[0].first + gaps[0].second) / 2;
  struct Case {
    std::string name;
    Image earlier, later;
  };
  const std::vector<Case> cases = {
      {"two short whole screens", first, second},
      {"two whole screens", drawScreen(conversation, 0, 700), drawScreen(conversation, 1200, 700)},
      {"blank rows of two colours", cropRows(conversation, 0, cut + 4),
       cropRows(darker, cut - 4, cut + 600)},
      {"a crop that begins with text", cropRows(conversation, 0, cut + 4),
       cropRows(conversation, gaps[0].second, gaps[0].second + 600)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(findScreenshotOverlap(c.earlier, c.later).has_value()) << c.name;
  }
  // The same crops in one colour join.
  EXPECT_TRUE(findScreenshotOverlap(cropRows(conversation, 0, cut + 4),
                                    cropRows(conversation, cut - 4, cut + 600))
                  .has_value());
}

}  // namespace
}  // namespace lumeno::ocr
