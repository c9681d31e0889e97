// Any bytes as what one client sends on a real connection to the HTTP server: the session that
// serves every client reads them (head, body, keep-alive, pipelining, event streams), not a twin
// of it. Nothing may crash or hang, and whatever the server answers begins as an HTTP answer that
// is not a 500. Seeds in fuzz/corpus/http_requests, tokens in fuzz/http.dict.

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/http_server.h"

namespace {

using namespace lumeno::platform;

HttpServer& server() {
  static HttpServer* started = [] {
    HttpServerOptions options;
    options.idleDeadline = std::chrono::milliseconds(500);
    options.headDeadline = std::chrono::milliseconds(500);
    options.bodyDeadline = std::chrono::milliseconds(500);
    options.answerDeadline = std::chrono::milliseconds(200);
    options.maxBodyBytesInFlight = 64 * 1024;
    std::vector<HttpRoute> routes = {
        {.method = "POST",
         .path = "/echo",
         .handler =
             [](HttpServerRequest& request, HttpResponder responder) {
               responder.send(HttpServerResponse::with(200, request.body, "text/plain"));
             },
         .maxBodyBytes = 4096},
        {.method = "GET",
         .path = "/files/*",
         .handler =
             [](HttpServerRequest& request, HttpResponder responder) {
               responder.send(HttpServerResponse::with(
                   200, request.wildcard + request.queryValue("q").value_or(""), "text/plain"));
             }},
        {.method = "GET",
         .path = "/events",
         .handler =
             [](HttpServerRequest&, HttpResponder responder) {
               if (auto stream = responder.openEventStream()) {
                 stream->replace("frame", "event: frame\ndata: {}\n\n");
                 stream->send("event: hello\n\n");
               }
             }},
        {.method = "GET", .path = "/never", .handler = [](HttpServerRequest&, HttpResponder) {}},
    };
    auto* server = new HttpServer(options, std::move(routes));
    if (!server->start()) __builtin_trap();
    return server;
  }();
  return *started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int port = server().port();
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  timeval timeout{5, 0};  // the server's own deadlines end every exchange well before
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return 0;
  }
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (std::size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  std::string answer;
  char buffer[4096];
  while (answer.size() < 1 << 20) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!answer.empty() && (!answer.starts_with("HTTP/1.1 ") || answer.starts_with("HTTP/1.1 500")))
    __builtin_trap();
  return 0;
}
