// Reading a chat from three screenshots, one after another through one OCR client and the
// embedded read service, against reading the same three one at a time: the series adds only the
// join, so it should take no longer than the three single reads.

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

platform::Image screenshot(const std::string& name) {
  const auto path = std::filesystem::path(LUMENO_SOURCE_DIR) / "tests/fixtures/screenshots" / name;
  const auto data = platform::readFileContents(path.string(), 20 * 1024 * 1024);
  return *platform::decodeImage(*data, {.minimumLongSide = 1200});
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

void ThreeSingleReads(benchmark::State& state) {
  Reader& r = reader();
  for (auto _ : state) {
    for (const std::string& name : kScreenshots) {
      bool isDone = false;
      r.recognition.recognizeText(screenshot(name), catalogue::ButtonType::reply,
                                  [&](platform::Result<std::string> text) {
                                    benchmark::DoNotOptimize(text);
                                    isDone = true;
                                    r.loop.stop();
                                  });
      if (!isDone) r.loop.run();
    }
  }
}
BENCHMARK(ThreeSingleReads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void OneSeriesOfThree(benchmark::State& state) {
  Reader& r = reader();
  for (auto _ : state) {
    bool isDone = false;
    ocr::readScreenshotSeries(
        r.recognition,
        {.count = kScreenshots.size(),
         .source =
             [](std::size_t index, ocr::ScreenshotSeries::ImageDelivery deliver) {
               deliver(screenshot(kScreenshots[index]));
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
BENCHMARK(OneSeriesOfThree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace lumeno
