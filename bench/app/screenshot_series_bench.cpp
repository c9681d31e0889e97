// Reading a chat from three screenshots through one OCR client and the embedded read service,
// against reading the same three one at a time: three screenshots that do not overlap are read one
// after another and joined, so the series should take no longer than the three single reads; three
// that overlap (crops of one screenshot) are stitched and read once, so it should take less.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/read_service_setup.h"
#include "ocr/image_recognition.h"
#include "ocr/screenshot_series.h"
#include "platform/file_contents.h"
#include "platform/image_decoder.h"
#include "platform/run_loop.h"

namespace lumeno {
namespace {

const std::vector<std::string> kScreenshots = {"chat-dark-blue.png", "chat-light-blue.png",
                                               "chat-green-dark.png"};
const std::string kCroppedScreenshot = "chat-light-blue.png";

platform::Image screenshot(const std::string& name, std::size_t count) {
  const auto path = std::filesystem::path(LUMENO_SOURCE_DIR) / "tests/fixtures/screenshots" / name;
  const auto data = platform::readFileContents(path.string(), 20 * 1024 * 1024);
  return *platform::decodeImage(*data, ocr::seriesDecodeOptions(count));
}

// Rows [top, bottom) of `image`, `top` and `bottom` as shares of its height.
platform::Image crop(const platform::Image& image, double top, double bottom) {
  platform::Image part = image;
  const std::size_t rowBytes = static_cast<std::size_t>(image.pixelWidth) * image.channels;
  const int from = static_cast<int>(top * image.pixelHeight);
  const int to = static_cast<int>(bottom * image.pixelHeight);
  part.pixelHeight = to - from;
  part.pixels.assign(image.pixels.begin() + from * rowBytes, image.pixels.begin() + to * rowBytes);
  return part;
}

// The screenshots of one benchmark, decoded for reads of `count` at once (crops are cut from the
// full-size screenshot in either case).
std::vector<platform::Image> screenshots(bool areCrops, std::size_t count) {
  std::vector<platform::Image> images;
  if (!areCrops) {
    for (const std::string& name : kScreenshots) images.push_back(screenshot(name, count));
    return images;
  }
  const platform::Image whole = screenshot(kCroppedScreenshot, 3);
  for (const auto& [top, bottom] : {std::pair{0.0, 0.45}, {0.3, 0.75}, {0.6, 1.0}})
    images.push_back(crop(whole, top, bottom));
  return images;
}

struct Reader {
  app::ReadServiceSetup setup = *app::setUpReadService();
  platform::RunLoop loop;
  ocr::ImageRecognition recognition{setup.configuration};
};

Reader& reader() {
  static Reader shared;
  return shared;
}

// state.range(0): 1 for three crops of one screenshot, 0 for three screenshots of their own.
void ThreeSingleReads(benchmark::State& state) {
  Reader& r = reader();
  for (auto _ : state) {
    for (platform::Image& image : screenshots(state.range(0) == 1, 1)) {
      bool isDone = false;
      r.recognition.recognizeText(std::move(image), catalogue::ButtonType::reply,
                                  [&](platform::Result<std::string> text) {
                                    benchmark::DoNotOptimize(text);
                                    isDone = true;
                                    r.loop.stop();
                                  });
      if (!isDone) r.loop.run();
    }
  }
}
BENCHMARK(ThreeSingleReads)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void OneSeriesOfThree(benchmark::State& state) {
  Reader& r = reader();
  for (auto _ : state) {
    bool isDone = false;
    ocr::readScreenshotSeries(
        r.recognition,
        {.count = 3,
         .source =
             [images = screenshots(state.range(0) == 1, 3)](
                 std::size_t index, ocr::ScreenshotSeries::ImageDelivery deliver) mutable {
               deliver(std::move(images[index]));
             },
         .buttonType = catalogue::ButtonType::reply},
        [&](platform::Result<std::string> text) {
          benchmark::DoNotOptimize(text);
          isDone = true;
          r.loop.stop();
        });
    if (!isDone) r.loop.run();
  }
}
BENCHMARK(OneSeriesOfThree)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
}  // namespace lumeno
