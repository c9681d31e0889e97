#pragma once
// A loopback server that answers every connection with the same bytes, written as they are: for
// tests of what a client does with answers that an HTTP library would not send (1xx fields,
// several status lines, exact sizes), and for a "proxy" that must see nothing or only a tunnel.
// It records the request head of each connection (up to the empty line) and closes it after
// answering, or keeps it open until the client closes it (a stream the client walks away from).

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace lumeno::testing {

class RawHttpServer {
 public:
  enum class Ending { closeAfterAnswer, waitForTheClient };

  explicit RawHttpServer(std::string answer, Ending ending = Ending::closeAfterAnswer)
      : answer_(std::move(answer)), ending_(ending) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe(stopPipe_) != 0) {
      throw std::runtime_error("the raw server could not listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }

  ~RawHttpServer() {
    (void)!::write(stopPipe_[1], "x", 1);
    thread_.join();
    ::close(listener_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
  }

  RawHttpServer(const RawHttpServer&) = delete;
  RawHttpServer& operator=(const RawHttpServer&) = delete;

  int port() const { return port_; }
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // The request heads received so far, one per connection.
  std::vector<std::string> heads() const {
    std::lock_guard lock(mutex_);
    return heads_;
  }

  // With Ending::waitForTheClient: whether a client closed its connection within `limit`.
  bool waitForAClientToClose(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return clientClosed_.wait_for(lock, limit, [&] { return hasClientClosed_; });
  }

 private:
  // Waits for `fd` or the stop pipe; false when stopping.
  bool waitFor(int fd) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0) {
    }
    return (fds[1].revents & POLLIN) == 0;
  }

  void serve() {
    while (waitFor(listener_)) {
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      std::string head;
      char buffer[4096];
      while (head.find("\r\n\r\n") == std::string::npos && waitFor(connection)) {
        const ssize_t got = ::read(connection, buffer, sizeof buffer);
        if (got <= 0) break;
        head.append(buffer, static_cast<std::size_t>(got));
      }
      {
        std::lock_guard lock(mutex_);
        heads_.push_back(head.substr(0, head.find("\r\n\r\n")));
      }
      for (std::size_t sent = 0; sent < answer_.size();) {
        const ssize_t wrote =
            ::send(connection, answer_.data() + sent, answer_.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0) break;
        sent += static_cast<std::size_t>(wrote);
      }
      if (ending_ == Ending::waitForTheClient) {
        // Whatever the client still sends is dropped, until it closes its end.
        ssize_t got = 1;
        while (got > 0 && waitFor(connection)) got = ::read(connection, buffer, sizeof buffer);
        if (got <= 0) {
          std::lock_guard lock(mutex_);
          hasClientClosed_ = true;
          clientClosed_.notify_all();
        }
      }
      ::shutdown(connection, SHUT_WR);
      ::close(connection);
    }
  }

  std::string answer_;
  Ending ending_;
  int listener_ = -1;
  int stopPipe_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> heads_;
  std::condition_variable clientClosed_;
  bool hasClientClosed_ = false;
};

}  // namespace lumeno::testing
