// lumeno transcript [--reply] --width W RESULT.json: an OCR result document turned into the
// transcript that the OCR client would deliver.

#include <climits>
#include <fstream>
#include <iostream>
#include <iterator>

#include "cli/command.h"
#include "ocr/ocr_result.h"
#include "ocr/transcript.h"

namespace lumeno::cli {

int runTranscriptCommand(Arguments& args) {
  const bool isReplyMode = args.takeFlag("--reply");
  const auto width = args.takeInteger("--width", 1, LLONG_MAX);
  const auto files = args.positional();
  if (!width) throw UsageError("--width is required.");
  if (files.size() != 1) throw UsageError("give exactly one OCR result file.");

  std::ifstream file(files[0], std::ios::binary);
  const std::string document{std::istreambuf_iterator<char>(file), {}};
  if (!file) throw CommandError("cannot read \"" + files[0] + "\".");
  const auto result = ocr::decodeOCRResult(document);
  if (!result) throw CommandError("\"" + files[0] + "\": " + result.error().description);

  for (const auto& line : ocr::buildTranscript(*result, *width, isReplyMode)) {
    std::cout << line << "\n";
  }
  return 0;
}

}  // namespace lumeno::cli
