#include "ocr/screenshot_strip.h"

#include <gtest/gtest.h>

#include <cmath>

#include "drawn_chat.h"
#include "ocr/image_recognition.h"
#include "platform/image_block_average.h"

namespace lumeno::ocr {
namespace {

using namespace drawn;

TEST(ScreenshotStripTest, CropsOfOneScreenshotAreUploadedAsIt) {
  // 2400 rows: the picker's decoder averages such a screenshot over 2 x 2 blocks.
  const Image whole = drawScreen(drawConversation(1080, 2049, 21), 0, 2049);
  ASSERT_EQ(whole.pixelHeight, 2400);
  ScreenshotStrip strip = screenshotStrip(cropRows(whole, 0, 1500));
  ASSERT_TRUE(appendScreenshot(strip, cropRows(whole, 1100, 2400)));
  EXPECT_EQ(strip.screenshots, 2u);
  EXPECT_EQ(uploadLongSide(strip), kLargestImageSide);
  const Image upload = imageForUpload(std::move(strip));
  const Image decoded = platform::averageBlocks(whole, platform::wholeBlockFactor(2400, 1200));
  EXPECT_EQ(upload.pixelWidth, 540);
  EXPECT_EQ(upload.pixelHeight, 1200);
  EXPECT_TRUE(upload.pixels == decoded.pixels);
}

TEST(ScreenshotStripTest, ATallerStripKeepsTheScaleOfItsScreenshots) {
  const Image conversation = drawConversation(1080, 4000, 8);
  const int messageRows = 2340 - headerHeight(1080) - inputBarHeight(1080);
  ScreenshotStrip strip = screenshotStrip(drawScreen(conversation, 0, messageRows));
  ASSERT_TRUE(appendScreenshot(strip, drawScreen(conversation, 1200, messageRows)));
  ASSERT_TRUE(appendScreenshot(strip, drawScreen(conversation, 1700, messageRows)));
  EXPECT_EQ(strip.image.pixelHeight, 2340 + 1700);
  // One screen alone is uploaded 1200 / 2340 of its size, 553.8 points wide: so is the strip.
  const double scale = uploadLongSide(strip) / strip.image.pixelHeight;
  EXPECT_NEAR(scale * 1080, 1080 * 1200.0 / 2340, 1e-9);
  const Image upload = imageForUpload(std::move(strip));
  EXPECT_EQ(upload.pixelWidth, 1080) << "no whole-number block keeps the upload's size";
}

TEST(ScreenshotStripTest, AStripStopsWhereTheReadServiceWouldShrinkIt) {
  // Square screens, uploaded at full scale when read alone: four make 1200 x 3000, 3.6
  // megapixels; a fifth would make 1200 x 3600, more than the 4 the service reads unshrunk.
  const Image conversation = drawConversation(1200, 4000, 4);
  const int messageRows = 1200 - headerHeight(1200) - inputBarHeight(1200);
  ScreenshotStrip strip = screenshotStrip(drawScreen(conversation, 0, messageRows));
  for (const int scroll : {600, 1200, 1800}) {
    ASSERT_TRUE(appendScreenshot(strip, drawScreen(conversation, scroll, messageRows))) << scroll;
  }
  EXPECT_EQ(uploadLongSide(strip), 3000);
  const Image before = strip.image;
  EXPECT_FALSE(appendScreenshot(strip, drawScreen(conversation, 2400, messageRows)));
  EXPECT_EQ(strip.screenshots, 4u);
  EXPECT_TRUE(strip.image.pixels == before.pixels);
}

}  // namespace
}  // namespace lumeno::ocr
