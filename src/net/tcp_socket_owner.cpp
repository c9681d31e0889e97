#include "net/tcp_socket_owner.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "platform/file_contents.h"

namespace lumeno::net {

namespace {

// The kernel's state number for an established connection.
constexpr std::string_view kEstablished = "01";
// Far more than the tables of a busy machine; a longer one is read no further.
constexpr std::size_t kMaxTableBytes = 64 * 1024 * 1024;

TcpEnd ipv4End(const std::uint8_t (&bytes)[4], std::uint16_t port) {
  TcpEnd end;
  end.address[10] = 0xFF;
  end.address[11] = 0xFF;
  std::memcpy(end.address.data() + 12, bytes, 4);
  end.port = port;
  return end;
}

// "0100007F:1F90" (IPv4) or 32 hexadecimal digits and a port (IPv6). The kernel prints each
// 32-bit word of the address as the number its bytes make in this machine's order: copying the
// number's bytes gives the address's bytes back, whatever that order.
std::optional<TcpEnd> parseTableEnd(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view address = text.substr(0, colon);
  const std::string_view port = text.substr(colon + 1);
  if ((address.size() != 8 && address.size() != 32) || port.size() != 4) return std::nullopt;
  std::uint8_t bytes[16];
  for (std::size_t word = 0; word < address.size() / 8; ++word) {
    std::uint32_t value = 0;
    const char* begin = address.data() + 8 * word;
    if (std::from_chars(begin, begin + 8, value, 16).ptr != begin + 8) return std::nullopt;
    std::memcpy(bytes + 4 * word, &value, 4);
  }
  std::uint16_t portNumber = 0;
  if (std::from_chars(port.data(), port.data() + 4, portNumber, 16).ptr != port.data() + 4) {
    return std::nullopt;
  }
  if (address.size() == 8) {
    std::uint8_t ipv4[4];
    std::memcpy(ipv4, bytes, 4);
    return ipv4End(ipv4, portNumber);
  }
  TcpEnd end;
  std::memcpy(end.address.data(), bytes, 16);
  end.port = portNumber;
  return end;
}

// The whitespace-separated fields of `line`, the first `count` of them.
template <std::size_t count>
std::optional<std::array<std::string_view, count>> fieldsOf(std::string_view line) {
  std::array<std::string_view, count> fields;
  std::size_t found = 0;
  std::size_t at = 0;
  while (found < count) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) return std::nullopt;
    const auto end = std::min(line.find_first_of(" \t", at), line.size());
    fields[found++] = line.substr(at, end - at);
    at = end;
  }
  return fields;
}

}  // namespace

std::optional<TcpEnd> TcpEnd::parse(std::string_view address, std::uint16_t port) {
  const std::string text(address);
  std::uint8_t ipv4[4];
  if (::inet_pton(AF_INET, text.c_str(), ipv4) == 1) return ipv4End(ipv4, port);
  TcpEnd end;
  if (::inet_pton(AF_INET6, text.c_str(), end.address.data()) != 1) return std::nullopt;
  end.port = port;
  return end;
}

std::optional<uid_t> findTcpSocketOwner(std::string_view table, const TcpEnd& local,
                                        const TcpEnd& remote) {
  // "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ...", after a
  // line of headings.
  for (std::size_t at = 0; at < table.size();) {
    const auto end = std::min(table.find('\n', at), table.size());
    const std::string_view line = table.substr(at, end - at);
    at = end + 1;
    const auto fields = fieldsOf<8>(line);
    if (!fields || (*fields)[3] != kEstablished) continue;
    if (parseTableEnd((*fields)[1]) != local || parseTableEnd((*fields)[2]) != remote) continue;
    uid_t uid = 0;
    const std::string_view text = (*fields)[7];
    if (std::from_chars(text.data(), text.data() + text.size(), uid).ptr !=
        text.data() + text.size()) {
      return std::nullopt;
    }
    return uid;
  }
  return std::nullopt;
}

std::optional<uid_t> tcpSocketOwner(const TcpEnd& local, const TcpEnd& remote) {
  for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    auto table = platform::readFileContents(path, kMaxTableBytes);
    if (!table) continue;
    if (auto owner = findTcpSocketOwner(*table, local, remote)) return owner;
  }
  return std::nullopt;
}

bool isOwnUsersConnection(const TcpEnd& local, const TcpEnd& peer) {
  // The peer's socket has the two ends the other way round.
  const auto owner = tcpSocketOwner(peer, local);
  return owner && *owner == ::geteuid();
}

}  // namespace lumeno::net
