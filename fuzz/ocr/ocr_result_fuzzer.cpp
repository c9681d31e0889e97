// Any bytes as a poll answer: the decoder must fail cleanly or give a record, never crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ocr/ocr_result.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto result = lumeno::ocr::decodeOCRResult(text);
  if (!result && result.error().description.empty()) __builtin_trap();
  return 0;
}
