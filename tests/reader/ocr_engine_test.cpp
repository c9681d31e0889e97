#include "reader/ocr_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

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
    for (auto [edge, wanted] : {std::pair{line.box.left, want.left}, {line.box.top, want.top},
                                {line.box.right, want.right}, {line.box.bottom, want.bottom}})
      EXPECT_NEAR(edge, wanted * kScale, 4 * kScale) << line.text();
  }
  EXPECT_GE(alike * 10, small->lines.size() * 9);
}

}  // namespace
}  // namespace lumeno::reader
