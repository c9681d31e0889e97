#pragma once
// Who owns the other end of a TCP connection on this machine: the kernel lists every TCP socket
// of this network namespace, with its two ends, its state and the user that owns it, in
// /proc/net/tcp and /proc/net/tcp6. On loopback the client's socket is among them, so a server
// can tell its own user's programs from another user's without any secret.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace lumeno::net {

// One end of a TCP connection. An IPv4 address is kept as IPv4-mapped IPv6 (::ffff:a.b.c.d), so
// that the two tables, and a dual-stack socket's view of an IPv4 peer, compare alike.
struct TcpEnd {
  std::array<std::uint8_t, 16> address{};
  std::uint16_t port = 0;
  bool operator==(const TcpEnd&) const = default;

  // "127.0.0.1", "::1", "::ffff:127.0.0.1"; none for anything else.
  static std::optional<TcpEnd> parse(std::string_view address, std::uint16_t port);
};

// The owner of the established socket whose own end is `local` and whose other end is `remote`,
// as one table's text lists it (either table's format); none when it is not there, or is not
// established (a socket its program has closed is listed as owned by root).
std::optional<uid_t> findTcpSocketOwner(std::string_view table, const TcpEnd& local,
                                        const TcpEnd& remote);

// The same, from the kernel's two tables; none when neither can be read or lists it.
std::optional<uid_t> tcpSocketOwner(const TcpEnd& local, const TcpEnd& remote);

// Whether the program at `peer` of a connection that this process sees from `local` runs as this
// process's user. False when the socket cannot be found: a connection of unknown origin is not
// the owner's.
bool isOwnUsersConnection(const TcpEnd& local, const TcpEnd& peer);

}  // namespace lumeno::net
