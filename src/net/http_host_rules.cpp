/*
 * Decides whether Host and Origin header values name this server. `splitHost` separates a name
 * from an optional port, and `parsePort` validates that port. The two public functions combine
 * these with the loopback names and the configured public names. Loopback names must carry this
 * server's own port wherever a port is present or required, while public names accept any valid
 * port.
 */
#include "net/http_host_rules.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace lumeno::net {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

struct HostAndPort {
  std::string_view name;
  std::optional<std::string_view> port;  // the digits after ":", when there is a ":"
};

// "name", "name:port", "[v6]" or "[v6]:port"; none when malformed.
std::optional<HostAndPort> splitHost(std::string_view text) {
  std::size_t nameEnd = 0;
  // A bracketed IPv6 name keeps its brackets, so "[::1]:8080" splits into "[::1]" and "8080".
  if (text.starts_with('[')) {
    nameEnd = text.find(']');
    if (nameEnd == std::string_view::npos) return std::nullopt;
    ++nameEnd;
  } else {
    // `find` gives npos when there is no colon; `min` caps it, so the whole text becomes the name.
    nameEnd = std::min(text.find(':'), text.size());
  }
  HostAndPort split{text.substr(0, nameEnd), std::nullopt};
  if (split.name.empty()) return std::nullopt;
  const std::string_view rest = text.substr(nameEnd);
  if (rest.empty()) return split;
  // Rejects text such as "[::1]x"; a trailing ":" yields an empty port, which `parsePort` refuses.
  if (!rest.starts_with(':')) return std::nullopt;
  split.port = rest.substr(1);
  return split;
}

// 1..65535 written in digits only; none otherwise (also for digits beyond any integer).
std::optional<int> parsePort(std::string_view digits) {
  int port = 0;
  // The digit check comes first because `from_chars` alone would accept a leading minus sign.
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (error != std::errc() || end != digits.data() + digits.size() || port < 1 || port > 65535)
    return std::nullopt;
  return port;
}

bool isLoopbackName(std::string_view name) {
  return name == "127.0.0.1" || equalsIgnoringCase(name, "localhost") || name == "[::1]";
}

bool isPublicName(std::string_view name, const std::vector<std::string>& publicNames) {
  return std::ranges::any_of(publicNames,
                             [&](const std::string& n) { return equalsIgnoringCase(n, name); });
}

}  // namespace

bool isServedHost(std::string_view host, int port, const std::vector<std::string>& publicNames) {
  const auto split = splitHost(host);
  if (!split) return false;
  if (split->port && !parsePort(*split->port)) return false;
  // For port 8080, "localhost" and "localhost:8080" pass, while "localhost:9090" fails.
  if (isLoopbackName(split->name)) return !split->port || parsePort(*split->port) == port;
  return isPublicName(split->name, publicNames);
}

bool isServedOrigin(std::string_view origin, int port,
                    const std::vector<std::string>& publicNames) {
  constexpr std::string_view http = "http://";
  constexpr std::string_view https = "https://";
  if (origin.starts_with(http)) {
    const auto split = splitHost(origin.substr(http.size()));
    // Without its port "http://localhost" is another site (port 80), whatever this server's port.
    return split && isLoopbackName(split->name) && split->port && parsePort(*split->port) == port;
  }
  if (origin.starts_with(https)) {
    const auto split = splitHost(origin.substr(https.size()));
    // A port, if present, only needs to be valid; a public name with no port passes too.
    return split && isPublicName(split->name, publicNames) &&
           (!split->port || parsePort(*split->port));
  }
  // Any other scheme, including the literal "null" origin, is refused.
  return false;
}

}  // namespace lumeno::net
