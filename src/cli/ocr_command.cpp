// lumeno ocr [--reply] [--bubbles] [--verbose] IMAGE...: screenshots read through the OCR client,
// against the service named by LUMENO_OCR_ENDPOINT or, when none is named, the embedded read
// service. --bubbles tells a reply transcript's speakers by the chat bubbles. Several images are
// the screenshots of one chat, top to bottom: their transcripts are joined into one.

#include <iostream>
#include <optional>

#include "app/read_service_setup.h"
#include "cli/command.h"
#include "ocr/image_recognition.h"
#include "ocr/screenshot_series.h"
#include "platform/file_contents.h"
#include "platform/image_decoder.h"
#include "platform/run_loop.h"

namespace lumeno::cli {

namespace {
// As large as an upload that the read service accepts.
constexpr std::size_t kMaxImageFileBytes = 20 * 1024 * 1024;

// The image in `file`, decoded for a series of `count`, or a CommandError naming it.
platform::Image loadImage(const std::string& file, std::size_t count) {
  auto data = platform::readFileContents(file, kMaxImageFileBytes);
  if (!data) throw CommandError("cannot read the image: " + data.error().description + ".");
  // One camera photo may be decoded straight at a reduced size: it is shrunk for upload anyway.
  auto image = platform::decodeImage(*data, ocr::seriesDecodeOptions(count));
  if (!image) throw CommandError("\"" + file + "\": " + image.error().description);
  return std::move(*image);
}
}  // namespace

int runOcrCommand(Arguments& args) {
  const bool isReplyMode = args.takeFlag("--reply");
  const bool readsSpeakersFromBubbles = args.takeFlag("--bubbles");
  if (args.takeFlag("--verbose")) showConsoleOnStderr();
  const auto files = args.positional();
  if (files.empty() || files.size() > ocr::kMaxSeriesScreenshots) {
    throw UsageError("give one to " + std::to_string(ocr::kMaxSeriesScreenshots) + " image files.");
  }
  // The first image is checked before any service starts; the others as their turn comes.
  std::optional<platform::Image> first = loadImage(files[0], files.size());

  auto reader = app::setUpReadService();
  if (!reader) throw CommandError(reader.error().description);

  platform::RunLoop loop;
  ocr::ImageRecognition recognition(reader->configuration);
  std::optional<platform::Result<std::string>> outcome;
  std::optional<CommandError> loadError;
  ocr::ScreenshotSeries series{
      .count = files.size(),
      .source =
          [&](std::size_t index, ocr::ScreenshotSeries::ImageDelivery deliver) {
            if (index == 0) return deliver(*std::exchange(first, std::nullopt));
            try {
              deliver(loadImage(files[index], files.size()));
            } catch (const CommandError& error) {
              loadError = error;
              deliver(platform::fail("image", 0, error.what()));
            }
          },
      .buttonType = isReplyMode ? catalogue::ButtonType::reply : catalogue::ButtonType::none,
      .readsSpeakersFromBubbles = readsSpeakersFromBubbles,
  };
  ocr::readScreenshotSeries(recognition, std::move(series),
                            [&](platform::Result<std::string> result) {
                              outcome = std::move(result);
                              loop.stop();
                            });
  if (!outcome) loop.run();

  if (loadError) throw *loadError;
  if (!*outcome) throw CommandError("text recognition failed: " + outcome->error().description);
  if (!outcome->value().empty()) std::cout << outcome->value() << "\n";
  return 0;
}

}  // namespace lumeno::cli
