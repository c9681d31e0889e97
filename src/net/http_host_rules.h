#pragma once
// Which Host and Origin headers a server answers: its own names only, so that other web sites
// cannot drive it from a browser (cross-site posts, DNS rebinding).

#include <string>
#include <string_view>
#include <vector>

namespace lumeno::net {

// Whether `host` (a Host header) names this server: a loopback name with no port or `port`, or one
// of `publicNames` with any port. A port that is not a number in range is no match.
bool isServedHost(std::string_view host, int port, const std::vector<std::string>& publicNames);
// Whether `origin` (an Origin header) is this server's own: "http://<loopback name>:<port>" with
// the port spelt out, or "https://<public name>[:port]".
bool isServedOrigin(std::string_view origin, int port, const std::vector<std::string>& publicNames);

}  // namespace lumeno::net
