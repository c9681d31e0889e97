// Any bytes as all that one client sends to the read service: its real session reads them (head,
// body, keep-alive, pipelining) over an in-memory connection. Nothing may crash or hang, and the
// service sends nothing but whole HTTP answers, none a 500. Accepted images go to a reader that
// refuses them at once: what is fuzzed here is the request handling, not the OCR.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "net/http_server.h"
#include "reader/memory_operation_store.h"
#include "reader/ocr_read_service.h"
#include "support/http_answers.h"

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
  fuzz::requireHttpAnswers(fuzz::serveInMemory(
      service->server(), std::string(reinterpret_cast<const char*>(data), size)));
  return 0;
}
