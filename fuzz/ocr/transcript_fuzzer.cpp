// Decoded results of any shape through both transcript modes: extreme coordinates, short boxes,
// odd text. The first 8 bytes choose the image width and the mode; the rest is the document.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "ocr/ocr_result.h"
#include "ocr/transcript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(std::int64_t)) return 0;
  std::int64_t width = 0;
  std::memcpy(&width, data, sizeof width);
  const std::string_view text(reinterpret_cast<const char*>(data) + sizeof width,
                              size - sizeof width);
  const auto result = lumeno::ocr::decodeOCRResult(text);
  if (!result) return 0;

  std::size_t lineCount = 0;
  if (result->analyzeResult) {
    for (const auto& page : result->analyzeResult->readResults) lineCount += page.lines.size();
  }
  const bool isReplyMode = (width & 1) != 0;
  const auto lines = lumeno::ocr::buildTranscript(*result, width, isReplyMode);
  // Every OCR line gives at most one transcript line; reply lines carry their label.
  if (lines.size() > lineCount) __builtin_trap();
  for (const auto& line : lines) {
    if (isReplyMode && !line.starts_with("girl: ") && !line.starts_with("guy: ")) __builtin_trap();
  }
  return 0;
}
