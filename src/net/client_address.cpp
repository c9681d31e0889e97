/*
 * Derives the client key for a request. Every address is parsed and rewritten in one canonical
 * spelling, so different spellings of one address, and IPv4 written as IPv6, compare and count as
 * the same client.
 */
#include "net/client_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

namespace lumeno::net {

namespace {

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The address in its usual spelling, an IPv4 address written as IPv6 as IPv4; none when `text` is
// not an address.
std::optional<std::string> normalized(std::string_view text, bool isNetwork) {
  // Trimmed because an entry taken after a comma in X-Forwarded-For usually carries a leading
  // space.
  const std::string given(trimmed(text));
  std::array<unsigned char, 16> bytes{};
  char spelled[INET6_ADDRSTRLEN] = {};
  if (inet_pton(AF_INET, given.c_str(), bytes.data()) == 1) {
    return inet_ntop(AF_INET, bytes.data(), spelled, sizeof spelled);
  }
  if (inet_pton(AF_INET6, given.c_str(), bytes.data()) != 1) return std::nullopt;
  constexpr unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (std::memcmp(bytes.data(), kMappedPrefix, sizeof kMappedPrefix) == 0) {
    return inet_ntop(AF_INET, bytes.data() + 12, spelled, sizeof spelled);
  }
  if (!isNetwork) return inet_ntop(AF_INET6, bytes.data(), spelled, sizeof spelled);
  // Keeps the first 8 bytes, the /64 network: 2001:db8:1:2:aa::5 becomes 2001:db8:1:2::/64.
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  return std::string(inet_ntop(AF_INET6, bytes.data(), spelled, sizeof spelled)) + "/64";
}

}  // namespace

bool isIpAddress(std::string_view text) {
  return normalized(text, false).has_value();
}

std::string clientAddress(const HttpServerRequest& request,
                          const std::vector<std::string>& trustedProxies) {
  const auto peer = normalized(request.peerAddress, false);
  if (!peer) return request.peerAddress;
  const bool isTrusted = std::ranges::any_of(
      trustedProxies, [&](const std::string& proxy) { return normalized(proxy, false) == peer; });
  if (isTrusted) {
    // The last address of the last field: the one the proxy added.
    if (const auto forwarded = request.headers.lastValue("X-Forwarded-For")) {
      const auto comma = forwarded->rfind(',');
      const std::string_view last =
          comma == std::string::npos ? *forwarded : std::string_view(*forwarded).substr(comma + 1);
      // An entry that is no address falls through to the peer itself.
      if (auto client = normalized(last, true)) return *client;
    }
  }
  // The dereference holds because the same text already parsed as an address above.
  return *normalized(request.peerAddress, true);
}

}  // namespace lumeno::net
