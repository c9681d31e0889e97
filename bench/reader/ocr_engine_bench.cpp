// The read service's engine on a chat screenshot as the keyboard uploads it (600 x 1200 JPEG):
// the layout analysis alone, and the whole read with Tesseract.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

#include "platform/image_decoder.h"
#include "platform/image_drawing.h"
#include "platform/image_encoder.h"
#include "reader/ocr_engine.h"
#include "screenshot/text_blocks.h"

namespace {

using namespace lumeno;

// Reads the chat fixture PNG, decodes it and redraws it 1200 pixels high with its aspect ratio
// kept. The `.value()` calls give no fallback if the file cannot be read or decoded.
platform::Image keyboardImage() {
  std::ifstream file(
      std::string(LUMENO_SOURCE_DIR) + "/tests/fixtures/screenshots/chat-green-wallpaper.png",
      std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(file)), {});
  auto image = platform::decodeImage(png).value();
  // The width is multiplied before the integer division so that precision is kept: a 1080 x 2340
  // source gives 1080 * 1200 / 2340 = 553 wide.
  return platform::drawImage(image, image.width() * 1200 / image.height(), 1200).value();
}

void BM_FindTextBlocks(benchmark::State& state) {
  // The image goes through JPEG at 0.8 and back so the layout analysis sees the same compression
  // artefacts as an upload. This is done before the loop, so only findTextBlocks is timed.
  const platform::Image image =
      platform::decodeImage(platform::encodeJpeg(keyboardImage(), 0.8).value()).value();
  for (auto _ : state) {
    auto blocks = screenshot::findTextBlocks({image.pixelWidth, image.pixelHeight, image.pixels});
    // Keeps the blocks alive so the compiler cannot drop the call being measured.
    benchmark::DoNotOptimize(blocks);
  }
}
BENCHMARK(BM_FindTextBlocks)->Unit(benchmark::kMillisecond);

void BM_ReadScreenshot(benchmark::State& state) {
  const std::string jpeg = platform::encodeJpeg(keyboardImage(), 0.8).value();
  // The engine is created once, outside the loop, so model loading is not counted in each read.
  auto engine = reader::OcrEngine::create().value();
  // A view over `jpeg`'s bytes, so `jpeg` must outlive the loop.
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size());
  for (auto _ : state) {
    auto page = engine->read(bytes);
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_ReadScreenshot)->Unit(benchmark::kMillisecond);

}  // namespace
