// lumeno ocr [--reply] [--bubbles] [--verbose] IMAGE: a screenshot read through the OCR client,
// against the service named by LUMENO_OCR_ENDPOINT or, when none is named, the embedded read
// service. --bubbles tells a reply transcript's speakers by the chat bubbles.

#include <iostream>
#include <optional>

#include "app/read_service_setup.h"
#include "cli/command.h"
#include "ocr/image_recognition.h"
#include "platform/file_contents.h"
#include "platform/image_decoder.h"
#include "platform/run_loop.h"

namespace lumeno::cli {

namespace {
// As large as an upload that the read service accepts.
constexpr std::size_t kMaxImageFileBytes = 20 * 1024 * 1024;
}  // namespace

int runOcrCommand(Arguments& args) {
  const bool isReplyMode = args.takeFlag("--reply");
  const bool readsSpeakersFromBubbles = args.takeFlag("--bubbles");
  if (args.takeFlag("--verbose")) showConsoleOnStderr();
  const auto files = args.positional();
  if (files.size() != 1) throw UsageError("give exactly one image file.");

  auto data = platform::readFileContents(files[0], kMaxImageFileBytes);
  if (!data) throw CommandError("cannot read the image: " + data.error().description + ".");
  // A camera photo may be decoded straight at a reduced size: it is shrunk for upload anyway.
  auto image =
      platform::decodeImage(*data, {.minimumLongSide = static_cast<int>(ocr::kLargestImageSide)});
  if (!image) throw CommandError("\"" + files[0] + "\": " + image.error().description);
  *data = {};

  auto reader = app::setUpReadService();
  if (!reader) throw CommandError(reader.error().description);

  platform::RunLoop loop;
  ocr::ImageRecognition recognition(reader->configuration);
  std::optional<platform::Result<std::string>> outcome;
  recognition.recognizeText(
      std::move(*image), isReplyMode ? catalogue::ButtonType::reply : catalogue::ButtonType::none,
      [&](platform::Result<std::string> result) {
        outcome = std::move(result);
        loop.stop();
      },
      readsSpeakersFromBubbles);
  loop.run();

  if (!*outcome) throw CommandError("text recognition failed: " + outcome->error().description);
  if (!outcome->value().empty()) std::cout << outcome->value() << "\n";
  return 0;
}

}  // namespace lumeno::cli
