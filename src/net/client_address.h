#pragma once
// Who sent a request to a server: for the read service's share of the queue per client, and the
// server's cap on event streams per client.
//
// The client is the connection's peer, or, when the peer is one of the proxies the service is
// told to trust (the load balancer in front of it), the address that proxy appended last to
// "X-Forwarded-For". That header is believed from those proxies only: anyone else could write any
// address into it. An IPv6 client counts by its /64 network, which one subscriber usually holds
// whole, so a client cannot take a new share with each of its addresses.

#include <string>
#include <string_view>
#include <vector>

#include "net/http_server.h"

namespace lumeno::net {

// Whether `text` is an IPv4 or IPv6 address, as a trusted proxy must be given.
bool isIpAddress(std::string_view text);

// "203.0.113.7", "2001:db8:1:2::/64"; the peer as given when it is no address (no socket).
std::string clientAddress(const HttpServerRequest& request,
                          const std::vector<std::string>& trustedProxies);

}  // namespace lumeno::net
