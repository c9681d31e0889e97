#pragma once
// The "Test" of the AI back end: one short request through a completion proxy, answered with the
// back end's reply or with what went wrong (the HTTP status and the server's own message).

#include <functional>
#include <string>
#include <string_view>

#include "net/http_client.h"
#include "platform/error.h"

namespace lumeno::proxy {

inline constexpr std::string_view kBackEndCheckPrompt =
    "Say hello in one short line, so I know you are working.";
inline constexpr auto kBackEndCheckTimeout = std::chrono::seconds(30);

// Error codes of the "BackEndCheck" domain.
enum class BackEndCheckError : std::int64_t {
  unreachable = 1,  // no HTTP answer at all, from the proxy or (its 502 says) from the AI server
  httpStatus = 2,   // an answer that is not 2xx; the description starts "HTTP <status>: "
  notACompletion = 3,
};

// Posts kBackEndCheckPrompt to `proxyBase` + the proxy path and calls `done` once, on the HTTP
// client's thread, with the first choice's text or an error. What the server says has the pieces
// of `keyToHide` masked (platform::maskSecret), for servers that quote the key they refuse.
void checkBackEnd(net::HttpClient& client, const std::string& proxyBase, std::string keyToHide,
                  std::move_only_function<void(platform::Result<std::string>)> done);

}  // namespace lumeno::proxy
