/*
 * Builds the server's refusal answers. `with()` makes a response from a status, a body and a
 * content type. `error()` starts from a plain-text answer and lets the optional shape callback
 * replace it. `busyWithBodies()` adds a Retry-After field to that answer.
 */
#include "net/http_error_answers.h"

#include <exception>

namespace lumeno::net {

HttpServerResponse HttpServerResponse::with(int status, std::string body,
                                            std::string_view contentType) {
  HttpServerResponse response;
  response.status = status;
  response.headers.add("Content-Type", std::string(contentType));
  response.body = std::move(body);
  return response;
}

namespace detail {

HttpServerResponse ErrorAnswers::error(int status, const std::string& message) const {
  HttpServerResponse response =
      HttpServerResponse::with(status, message + "\n", "text/plain; charset=utf-8");
  // If the shape throws, the plain-text answer built above stands, so `error()` never throws.
  try {
    if (shape_) response = shape_(status, message);
  } catch (const std::exception&) {
  }
  // Set again after shaping so that a shape can never answer with a different code.
  response.status = status;
  return response;
}

HttpServerResponse ErrorAnswers::busyWithBodies() const {
  HttpServerResponse response =
      error(503, "The server is receiving too many uploads at once; try again shortly.");
  response.headers.add("Retry-After", "1");
  return response;
}

}  // namespace detail
}  // namespace lumeno::net
