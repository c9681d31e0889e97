#pragma once
// One TCP connection to a loopback server that sends bytes exactly as given: broken heads, chunked
// bodies, requests that stop half-way. Each read gives up after 10 seconds in all, even while the
// server keeps sending (an event stream's keep-alive comments), so a broken server fails a test in
// seconds instead of hanging it.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace lumeno::testing {

class RawHttpConnection {
 public:
  // `receiveBufferBytes` > 0 makes the kernel's receive buffer that small (a slow reader);
  // `fromHost` is the last byte of the loopback address it connects from (127.0.0.x), so that
  // several clients can be told apart.
  explicit RawHttpConnection(int port, int receiveBufferBytes = 0, std::uint8_t fromHost = 1)
      : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    timeval timeout{20, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (receiveBufferBytes > 0) {
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
    }
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl((INADDR_LOOPBACK & 0xffffff00u) | fromHost);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    isConnected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawHttpConnection() { ::close(fd_); }
  RawHttpConnection(const RawHttpConnection&) = delete;
  RawHttpConnection& operator=(const RawHttpConnection&) = delete;

  bool isConnected() const { return isConnected_; }

  // False when the server has closed the connection (or the send timed out).
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  // Everything the server sends until it closes the connection (or 20 s pass without a byte).
  std::string readUntilClosed() {
    startRead();
    std::string received;
    while (readSome(received)) {
    }
    return received;
  }

  // Reads until `text` has arrived; what arrived, or everything until the connection ended.
  std::string readUntil(std::string_view text) {
    startRead();
    while (received_.find(text) == std::string::npos && readSome(received_)) {
    }
    return received_;
  }

  // One answer with a Content-Length body, its head and body as sent.
  std::string readAnswer() {
    readUntil("\r\n\r\n");  // starts the read's time
    const std::size_t headEnd = received_.find("\r\n\r\n");
    if (headEnd == std::string::npos) return std::exchange(received_, {});
    std::size_t length = 0;
    const std::size_t field = lowercase(received_.substr(0, headEnd)).find("content-length:");
    if (field != std::string::npos) length = std::stoul(received_.substr(field + 15));
    while (received_.size() < headEnd + 4 + length && readSome(received_)) {
    }
    std::string answer = received_.substr(0, headEnd + 4 + length);
    received_.erase(0, answer.size());
    return answer;
  }

  // The status code of an answer ("HTTP/1.1 413 ..." gives 413), 0 for none.
  static int status(std::string_view answer) {
    if (!answer.starts_with("HTTP/1.1 ") || answer.size() < 12) return 0;
    return std::stoi(std::string(answer.substr(9, 3)));
  }

 private:
  static constexpr std::chrono::seconds kReadDeadline{10};

  void startRead() { deadline_ = std::chrono::steady_clock::now() + kReadDeadline; }

  // False when the connection ended or the read's deadline passed.
  bool readSome(std::string& into) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline_ - std::chrono::steady_clock::now());
    pollfd ready{.fd = fd_, .events = POLLIN, .revents = 0};
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[65536];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  static std::string lowercase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }

  int fd_;
  bool isConnected_ = false;
  std::chrono::steady_clock::time_point deadline_;
  std::string received_;
};

// A chunked request body: `chunks` pieces of `chunkBytes` bytes of `fill`, then the last chunk.
inline std::string chunkedBody(std::size_t chunks, std::size_t chunkBytes, char fill = 'x') {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", chunkBytes);
  std::string body;
  for (std::size_t i = 0; i < chunks; ++i) body += size + std::string(chunkBytes, fill) + "\r\n";
  return body + "0\r\n\r\n";
}

}  // namespace lumeno::testing
