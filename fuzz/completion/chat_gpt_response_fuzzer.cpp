// Any bytes as a proxy answer: the decoder must give a complete record or a described error,
// never crash, hang or leak. Seeds: corpus/chat_gpt_response/.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "completion/chat_gpt_response.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto response = lumeno::completion::decodeChatGPTResponse(bytes);
  if (!response &&
      (response.error().description.empty() || response.error().domain != "decoding")) {
    __builtin_trap();
  }
  return 0;
}
