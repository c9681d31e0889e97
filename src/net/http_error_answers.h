#pragma once
// The server's own answers to requests it refuses (403, 404, 405, 413, 503, ...), in the shape
// of the service that runs it.

#include <functional>
#include <string>

#include "net/http_headers.h"

namespace lumeno::net {

struct HttpServerResponse {
  int status = 200;
  HttpHeaders headers;
  std::string body;

  static HttpServerResponse with(int status, std::string body, std::string_view contentType);
};

namespace detail {

class ErrorAnswers {
 public:
  using Shape = std::function<HttpServerResponse(int status, const std::string& message)>;
  // Without `shape`, plain text.
  explicit ErrorAnswers(Shape shape) : shape_(std::move(shape)) {}

  // Never throws: an exception here would end an I/O thread, and with it the server.
  HttpServerResponse error(int status, const std::string& message) const;
  // A body that would pass the budget for bodies in flight.
  HttpServerResponse busyWithBodies() const;
  HttpServerResponse headTooLarge() const { return error(431, "The request head is too large."); }
  HttpServerResponse notHttp() const { return error(400, "The request is not valid HTTP."); }

 private:
  Shape shape_;
};

}  // namespace detail
}  // namespace lumeno::net
