// Any bytes as one request to the completion proxy (head and body, no socket), answered by the
// offline responder: nothing may crash, and every answer is a whole HTTP answer that is not a 500.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/http_server.h"
#include "proxy/completion_proxy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumeno;
  static auto proxy = proxy::CompletionProxy::start({});
  if (!proxy) __builtin_trap();
  (*proxy)->server().answerBytes(
      std::string_view(reinterpret_cast<const char*>(data), size), [](std::string answer) {
        if (!answer.starts_with("HTTP/1.1 ") || answer.starts_with("HTTP/1.1 500"))
          __builtin_trap();
      });
  return 0;
}
