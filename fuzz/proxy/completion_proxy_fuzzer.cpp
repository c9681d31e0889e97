// Any bytes as all that one client sends to the completion proxy, answered by the offline
// responder: the proxy's real session reads them (head, body, keep-alive, pipelining) over an
// in-memory connection. Nothing may crash or hang, and the proxy sends nothing but whole HTTP
// answers, none a 500.

#include <cstddef>
#include <cstdint>
#include <string>

#include "net/http_server.h"
#include "proxy/completion_proxy.h"
#include "support/http_answers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumeno;
  static auto proxy = proxy::CompletionProxy::start({});
  if (!proxy) __builtin_trap();
  fuzz::requireHttpAnswers(fuzz::serveInMemory(
      (*proxy)->server(), std::string(reinterpret_cast<const char*>(data), size)));
  return 0;
}
