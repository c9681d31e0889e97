/*
 * Serves one fuzz input to a started server over an in-memory connection, waits for the server to
 * close it, then reads what came back one answer at a time with a Beast response parser. The
 * string from serveInMemory is what requireHttpAnswers checks. Both end the run with a trap after
 * printing the reason and the bytes the server sent.
 */
#include "support/http_answers.h"

#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>

#include "net/http_server.h"

namespace lumeno::fuzz {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;

[[noreturn]] void stop(const char* why, std::string_view sent) {
  std::fprintf(stderr, "%s; the server sent:\n%.*s\n", why, static_cast<int>(sent.size()),
               sent.data());
  __builtin_trap();
}

}  // namespace

std::string serveInMemory(net::HttpServer& server, std::string bytes) {
  // The promise is shared so the callback, wherever and whenever the server runs it, owns it as
  // well.
  auto closed = std::make_shared<std::promise<std::string>>();
  auto sent = closed->get_future();
  server.serveInMemory(std::move(bytes),
                       [closed](std::string answer) { closed->set_value(std::move(answer)); });
  if (sent.wait_for(std::chrono::minutes(1)) != std::future_status::ready)
    stop("The connection is still open after a minute", "");
  return sent.get();
}

void requireHttpAnswers(std::string_view sent) {
  const std::string_view all = sent;
  while (!sent.empty()) {
    http::response_parser<http::string_body> parser;
    // Lifts Beast's default body limit, so a large echoed body is not mistaken for a broken
    // answer.
    parser.body_limit(boost::none);
    beast::error_code error;
    while (!parser.is_done() && !sent.empty()) {
      const std::size_t used = parser.put(boost::asio::buffer(sent.data(), sent.size()), error);
      sent.remove_prefix(used);
      // need_more means the bytes ran out inside an answer, and no error with nothing used means
      // the parser cannot go further; both leave the judgement to the checks below.
      if (error == http::error::need_more || (!error && used == 0)) break;  // what follows is cut
      if (error) stop("Not an HTTP answer", all);
    }
    if (!parser.is_header_done()) stop("An answer ends within its head", all);
    if (parser.get().version() != 11) stop("An answer that is not HTTP/1.1", all);
    if (parser.get().result_int() == 500) stop("A 500 answer", all);
    // A finished answer loops to parse the next one from the rest of the bytes.
    if (parser.is_done()) continue;
    if (parser.get()[http::field::content_type] != "text/event-stream")
      stop("An answer ends early", all);
    return;  // the server closed the event stream
  }
}

}  // namespace lumeno::fuzz
