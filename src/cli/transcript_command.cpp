// lumeno transcript [--reply] --width W RESULT.json: an OCR result document turned into the
// transcript that the OCR client would deliver.

#include <climits>
#include <iostream>

#include "cli/command.h"
#include "ocr/ocr_result.h"
#include "ocr/transcript.h"
#include "platform/file_contents.h"

namespace lumeno::cli {

namespace {
// A Read result of a long screenshot is a few hundred KiB.
constexpr std::size_t kMaxResultFileBytes = 16 * 1024 * 1024;
}  // namespace

int runTranscriptCommand(Arguments& args) {
  const bool isReplyMode = args.takeFlag("--reply");
  const auto width = args.takeInteger("--width", 1, LLONG_MAX);
  const auto files = args.positional();
  if (!width) throw UsageError("--width is required.");
  if (files.size() != 1) throw UsageError("give exactly one OCR result file.");

  const auto document = platform::readFileContents(files[0], kMaxResultFileBytes);
  if (!document) {
    throw CommandError("cannot read the OCR result: " + document.error().description + ".");
  }
  const auto result = ocr::decodeOCRResult(*document);
  if (!result) throw CommandError("\"" + files[0] + "\": " + result.error().description);

  for (const auto& line : ocr::buildTranscript(*result, *width, isReplyMode)) {
    std::cout << line << "\n";
  }
  return 0;
}

}  // namespace lumeno::cli
