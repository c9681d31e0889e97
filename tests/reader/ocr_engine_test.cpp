#include "reader/ocr_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "drawn_text.h"
#include "platform/image_decoder.h"
#include "platform/image_drawing.h"
#include "platform/image_encoder.h"

namespace lumeno::reader {
namespace {

std::string fixture(const std::string& name) {
  std::ifstream file(std::string(LUMENO_SOURCE_DIR) + "/tests/fixtures/screenshots/" + name,
                     std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

std::span<const std::uint8_t> bytes(const std::string& data) {
  return {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
}

// A picture many times the size the layout is analysed at is read (straight at a reduced size)
// like the same screenshot at its own size, with every box in the large picture's pixels.
TEST(OcrEngineTest, ALargePictureIsReadLikeTheScreenshotWithBoxesInItsOwnPixels) {
  auto engine = OcrEngine::create();
  ASSERT_TRUE(engine) << engine.error();
  const std::string original = fixture("chat-light-blue.png");
  auto image = platform::decodeImage(original);
  ASSERT_TRUE(image);
  constexpr int kScale = 3;
  auto large = platform::drawImage(*image, image->width() * kScale, image->height() * kScale);
  ASSERT_TRUE(large);
  auto encoded = platform::encodeJpeg(*large, 0.95);
  ASSERT_TRUE(encoded);

  auto small = (*engine)->read(bytes(original));
  auto read = (*engine)->read(bytes(*encoded));
  ASSERT_TRUE(small && read);
  EXPECT_EQ(read->width, image->pixelWidth * kScale);
  EXPECT_EQ(read->height, image->pixelHeight * kScale);
  // Resampling may change a letter here and there; the lines read alike are where they were.
  std::size_t alike = 0;
  for (const OcrLine& line : read->lines) {
    auto same = std::ranges::find(small->lines, line.text(), &OcrLine::text);
    if (same == small->lines.end()) continue;
    ++alike;
    const PixelBox& want = same->box;
    for (auto [edge, wanted] : {std::pair{line.box.left, want.left},
                                {line.box.top, want.top},
                                {line.box.right, want.right},
                                {line.box.bottom, want.bottom}})
      EXPECT_NEAR(edge, wanted * kScale, 4 * kScale) << line.text();
  }
  EXPECT_GE(alike * 10, small->lines.size() * 9);
}

std::vector<std::string> readLines(OcrEngine& engine, const testing::DrawnPage& page) {
  const std::string picture = testing::drawnScreenshot(page);
  EXPECT_FALSE(picture.empty()) << "DejaVu Sans is missing";
  auto read = engine.read(bytes(picture));
  EXPECT_TRUE(read) << read.error();
  std::vector<std::string> lines;
  if (read) {
    for (const OcrLine& line : read->lines) lines.push_back(line.text());
  }
  return lines;
}

// Signs the English model has no character for are still read: a bullet ("•", found by its shape,
// wherever Tesseract read it as a sign, ran it into the next word or read nothing) and an ellipsis
// ("…"; three periods are read as one), on light pages and dark ones. Periods, i's dots and o's
// stay what they are.
TEST(OcrEngineTest, BulletsAndEllipsesAreReadOnLightAndDarkPages) {
  auto engine = OcrEngine::create();
  ASSERT_TRUE(engine) << engine.error();
  const std::vector<std::string> lines = {
      "\u2022 Loves hiking and dogs", "\u2022 Coffee first, always.",
      "Dogs \u2022 Hiking \u2022 Travel", "Wait\u2026 we can go", "Tennis or golf?"};
  for (const bool isDark : {false, true}) {
    EXPECT_EQ(readLines(**engine, {.lines = lines, .isDark = isDark}), lines)
        << (isDark ? "dark" : "light");
  }
}

}  // namespace
}  // namespace lumeno::reader
