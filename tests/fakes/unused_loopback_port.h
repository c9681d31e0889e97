#pragma once
// A loopback port where nothing listens, for "connection refused". The port stays bound (and never
// listens) until the process ends, so no other server can take it between the call and its use.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumeno::testing {

inline int unusedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);  // `fd` is kept open on purpose: it holds the port
}

}  // namespace lumeno::testing
