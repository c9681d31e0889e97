/*
 * Tests TcpEnd parsing, the owner lookup over text laid out like the kernel's TCP tables, and the
 * live lookup on a real loopback connection. The helpers build table text row by row, so each case
 * controls the exact ends, state and uid that findTcpSocketOwner reads. The last test opens a
 * connection in this process and checks that the live table reports it as this user's.
 */
#include "net/tcp_socket_owner.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace lumeno::net {
namespace {

// Records a test failure for a string that does not parse, but still returns a default TcpEnd so
// the rest of the test can run.
TcpEnd tcpEnd(const char* address, std::uint16_t port) {
  auto parsed = TcpEnd::parse(address, port);
  EXPECT_TRUE(parsed) << address;
  return parsed.value_or(TcpEnd{});
}

// An end as the kernel's table prints it: each 32-bit word of the address as the number its bytes
// make on this machine, in hexadecimal, then the port. `isIpv6` picks the tcp6 table's form.
std::string tableEnd(const TcpEnd& end, bool isIpv6) {
  std::string text;
  for (std::size_t word = isIpv6 ? 0 : 3; word < 4; ++word) {
    std::uint32_t value = 0;
    std::memcpy(&value, end.address.data() + 4 * word, 4);
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", value);
    text += hex;
  }
  char port[6];
  // Prints the port in host order as four hex digits, for example 8080 as ":1F90". Six chars hold
  // the colon, the four digits and the terminator.
  std::snprintf(port, sizeof port, ":%04X", end.port);
  return text + port;
}

struct Row {
  TcpEnd local;
  TcpEnd remote;
  const char* state;
  unsigned uid;
};

// Every row gets the same filler queue, timer and inode columns. Only the ends, the state and the
// uid vary, and the uid sits in the column after the retransmit count.
std::string table(const std::vector<Row>& rows, bool isIpv6) {
  std::string text =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
      "timeout inode\n";
  int line = 0;
  for (const auto& row : rows) {
    text += "   " + std::to_string(line++) + ": " + tableEnd(row.local, isIpv6) + " " +
            tableEnd(row.remote, isIpv6) + " " + row.state +
            " 00000000:00000000 00:00000000 00000000  " + std::to_string(row.uid) +
            "        0 4242 1 0000000000000000 20 4 30 10 -1\n";
  }
  return text;
}

TEST(TcpSocketOwnerTest, ParsesAddressesAsIpv6) {
  // Equality shows that an IPv4 string is stored in the 16-byte IPv4-mapped form, so the two
  // spellings compare equal.
  EXPECT_EQ(tcpEnd("127.0.0.1", 80), tcpEnd("::ffff:127.0.0.1", 80)) << "IPv4 is kept IPv4-mapped";
  EXPECT_NE(tcpEnd("127.0.0.1", 80), tcpEnd("::1", 80));
  EXPECT_NE(tcpEnd("127.0.0.1", 80), tcpEnd("127.0.0.1", 81));
  // These are rejected: an empty string, a hostname, an octet above 255, too few octets and two
  // "::" groups.
  for (const char* bad : {"", "localhost", "127.0.0.256", "1.2.3", "::1::2"}) {
    EXPECT_FALSE(TcpEnd::parse(bad, 80)) << bad;
  }
}

TEST(TcpSocketOwnerTest, FindsTheOwnerOfTheEstablishedSocketWithBothEnds) {
  const TcpEnd server = tcpEnd("127.0.0.1", 8080);
  const TcpEnd client = tcpEnd("127.0.0.1", 50000);
  const TcpEnd otherClient = tcpEnd("127.0.0.1", 50001);
  const TcpEnd server6 = tcpEnd("::1", 8080);
  const TcpEnd client6 = tcpEnd("::1", 50002);
  const TcpEnd listening = tcpEnd("0.0.0.0", 0);
  const std::string ipv4 =
      table({{server, listening, "0A", 1000},
             {server, client, "01", 1000},
             {client, server, "01", 65534},
             {otherClient, server, "06", 0},                  // closed, in TIME_WAIT
             {tcpEnd("127.0.0.1", 50003), server, "04", 0}},  // closed by its program
            false);
  const std::string ipv6 = table({{server6, client6, "01", 1000},
                                  {client6, server6, "01", 1001},
                                  // an IPv4 client of a dual-stack server, seen from the server
                                  {tcpEnd("::ffff:127.0.0.1", 8081), client, "01", 1002}},
                                 true);
  struct Case {
    const char* name;
    std::string table;
    TcpEnd local;
    TcpEnd remote;
    std::optional<uid_t> owner;
  };
  // Swapping local and remote picks the other side's row, so the same pair gives 65534 one way
  // round and 1000 the other. Per these cases, only rows in state "01" yield an owner.
  const Case cases[] = {
      {"the client's socket", ipv4, client, server, 65534},
      {"the server's side of it", ipv4, server, client, 1000},
      {"two ends that make no socket", ipv4, client, client, std::nullopt},
      {"a socket no longer established", ipv4, otherClient, server, std::nullopt},
      {"one its program closed, listed as root's", ipv4, tcpEnd("127.0.0.1", 50003), server,
       std::nullopt},
      {"a listening socket is no connection", ipv4, server, listening, std::nullopt},
      {"not in the table", ipv4, tcpEnd("127.0.0.1", 1), server, std::nullopt},
      {"IPv6", ipv6, client6, server6, 1001},
      {"IPv4-mapped in the IPv6 table", ipv6, tcpEnd("127.0.0.1", 8081), client, 1002},
      {"an empty table", "", client, server, std::nullopt},
      {"a garbled table", "sl local\n 0: 0100007F 01\n\n 1: zz:zz yy:yy 01 a b c 7\n", client,
       server, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(findTcpSocketOwner(c.table, c.local, c.remote), c.owner) << c.name;
}

TEST(TcpSocketOwnerTest, AConnectionOfThisProcessIsItsOwnUsers) {
  // The port is left zero, so the kernel picks a free loopback port, and getsockname below reads
  // it back.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  // The connect succeeds through the listen backlog, with no accept needed, so the client's row
  // exists in the live table.
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  sockaddr_in clientAddress{};
  length = sizeof clientAddress;
  ASSERT_EQ(::getsockname(client, reinterpret_cast<sockaddr*>(&clientAddress), &length), 0);
  const TcpEnd server = tcpEnd("127.0.0.1", ntohs(address.sin_port));
  const TcpEnd peer = tcpEnd("127.0.0.1", ntohs(clientAddress.sin_port));

  // Both sockets belong to this process, so the owner is its effective uid.
  EXPECT_EQ(tcpSocketOwner(peer, server), ::geteuid());
  EXPECT_TRUE(isOwnUsersConnection(server, peer));
  // Nothing listens on port 1, so no row matches and the answer is false.
  EXPECT_FALSE(isOwnUsersConnection(server, tcpEnd("127.0.0.1", 1))) << "no such socket";
  ::close(client);
  ::close(listener);
}

}  // namespace
}  // namespace lumeno::net
