#include "ocr/screenshot_overlap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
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
      {"crops that share blank rows alone", cropRows(gapped, 0, 800),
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

}  // namespace
}  // namespace lumeno::ocr
