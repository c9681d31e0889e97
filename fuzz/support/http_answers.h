#pragma once
// What the server fuzzers do with one input: serve it as all that one client sends over an
// in-memory connection, through the server's real session, and check what the server sent back.

#include <string>
#include <string_view>

namespace lumeno::net {
class HttpServer;
}

namespace lumeno::fuzz {

// All that `server` (started) sent to a client that sent `bytes` and then ended its side, once the
// server closed the connection. Stops the run when the connection is still open after a minute.
std::string serveInMemory(net::HttpServer& server, std::string bytes);

// Stops the run unless `sent` is nothing but whole HTTP/1.1 answers, none of them a 500; only the
// last may end early, and only when it is an event stream (the server closes those when the
// client has gone).
void requireHttpAnswers(std::string_view sent);

}  // namespace lumeno::fuzz
