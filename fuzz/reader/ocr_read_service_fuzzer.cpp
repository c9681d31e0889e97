// Any bytes as one request to the read service (head and body, no socket): nothing may crash,
// and every answer is a whole HTTP answer that is not a 500. Accepted images go to a reader that
// refuses them at once: what is fuzzed here is the request handling, not the OCR.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/http_server.h"
#include "reader/memory_operation_store.h"
#include "reader/ocr_read_service.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumeno;
  static reader::OcrReadService* service = [] {
    reader::OcrReadServiceOptions options;
    options.subscriptionKey = "key";
    options.store = std::make_shared<reader::MemoryOperationStore>(
        reader::MemoryOperationStore::Options{.maxStoredResults = 8});
    options.makeReader = []() -> platform::Result<reader::ImageReader> {
      return [](auto) -> platform::Result<reader::OcrPage> {
        return platform::fail("fuzz", 1, "not read");
      };
    };
    auto* started = new reader::OcrReadService(options);
    if (!started->start()) __builtin_trap();
    return started;
  }();
  service->server().answerBytes(
      std::string_view(reinterpret_cast<const char*>(data), size), [](std::string answer) {
        if (!answer.starts_with("HTTP/1.1 ") || answer.starts_with("HTTP/1.1 500"))
          __builtin_trap();
      });
  return 0;
}
