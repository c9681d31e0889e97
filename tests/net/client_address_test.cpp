/*
 * Checks how the client address of an HTTP request is chosen, and which strings may name a trusted
 * proxy. A peer outside the trusted list is the client, and any forwarded field it sends is
 * ignored. From a trusted peer, the last address over every X-Forwarded-For field is used, with
 * fields read in order, the name matched in any case and spaces trimmed; a last entry that is not
 * an address falls back to the peer. Addresses are compared in a normal form: IPv4 written as IPv6
 * counts as IPv4, and an IPv6 client is reduced to its /64 network. A request with no peer gives
 * an empty address.
 */
#include "net/client_address.h"

#include <gtest/gtest.h>

namespace lumeno::net {
namespace {

TEST(ClientAddressTest, TheClientIsThePeerOrWhatATrustedProxyForwarded) {
  struct Case {
    const char* name;
    std::string peer;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string expected;
  };
  // The trusted list names one IPv4 and one IPv6 proxy; later cases also reach them in other
  // written forms.
  const std::vector<std::string> trusted = {"10.0.0.10", "2001:db8::10"};
  const Case cases[] = {
      {"a direct client", "203.0.113.7", {}, "203.0.113.7"},
      {"a direct client's own forwarded address",
       "203.0.113.7",
       {{"X-Forwarded-For", "198.51.100.1"}},
       "203.0.113.7"},
      {"the proxy's last address",
       "10.0.0.10",
       {{"x-forwarded-for", "1.2.3.4, 198.51.100.1"}},
       "198.51.100.1"},
      {"the last of three addresses",
       "10.0.0.10",
       {{"X-Forwarded-For", "1.2.3.4, 5.6.7.8,198.51.100.9"}},
       "198.51.100.9"},
      {"the last of four, over two fields",
       "10.0.0.10",
       {{"X-Forwarded-For", "1.2.3.4, 5.6.7.8"}, {"X-Forwarded-For", "9.9.9.9, 198.51.100.8"}},
       "198.51.100.8"},
      {"the proxy's field after the client's",
       "10.0.0.10",
       {{"X-Forwarded-For", "1.2.3.4"}, {"X-Forwarded-For", " 198.51.100.2 "}},
       "198.51.100.2"},
      {"the proxy without a forwarded address", "10.0.0.10", {}, "10.0.0.10"},
      {"the proxy forwarding no address",
       "10.0.0.10",
       {{"X-Forwarded-For", "1.2.3.4, unknown"}},
       "10.0.0.10"},
      {"an IPv6 proxy", "2001:db8:0:0::10", {{"X-Forwarded-For", "198.51.100.3"}}, "198.51.100.3"},
      {"an IPv6 client by its network", "2001:db8:aa:bb:1:2:3:4", {}, "2001:db8:aa:bb::/64"},
      {"another address of that network",
       "10.0.0.10",
       {{"X-Forwarded-For", "2001:db8:aa:bb:ffff::1"}},
       "2001:db8:aa:bb::/64"},
      {"IPv4 written as IPv6", "::ffff:203.0.113.7", {}, "203.0.113.7"},
      {"a proxy reached over IPv4 written as IPv6",
       "::ffff:10.0.0.10",
       {{"X-Forwarded-For", "198.51.100.4"}},
       "198.51.100.4"},
      {"no socket", "", {{"X-Forwarded-For", "198.51.100.1"}}, ""},
  };
  for (const auto& c : cases) {
    // Each case builds a fresh request, so header fields never carry over between cases.
    net::HttpServerRequest request;
    request.peerAddress = c.peer;
    for (const auto& [name, value] : c.fields) request.headers.add(name, value);
    EXPECT_EQ(clientAddress(request, trusted), c.expected) << c.name;
  }
}

TEST(ClientAddressTest, TrustedProxiesMustBeAddresses) {
  // Bare IPv4 and IPv6 addresses are accepted.
  for (const char* address : {"10.0.0.10", "::1", "2001:db8::10"})
    EXPECT_TRUE(isIpAddress(address));
  // An empty string, a host name, a network range and an address with a port are all refused.
  for (const char* name : {"", "haproxy.internal", "10.0.0.0/8", "10.0.0.10:80"})
    EXPECT_FALSE(isIpAddress(name)) << name;
}

}  // namespace
}  // namespace lumeno::net
