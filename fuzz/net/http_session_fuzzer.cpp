// Any bytes as all that one client sends to an HTTP server with small limits, over an in-memory
// connection: the session that serves every client reads them (head, body, keep-alive,
// pipelining, event streams, the budget of bodies in flight). Nothing may crash or hang, and the
// server sends nothing but whole HTTP answers, none a 500. Seeds in fuzz/corpus/http_requests,
// tokens in fuzz/http.dict.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/http_server.h"
#include "support/http_answers.h"

namespace {

using namespace lumeno::net;

HttpServer& server() {
  static HttpServer* started = [] {
    HttpServerOptions options;
    options.maxBodyBytesInFlight = 2048;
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
    };
    auto* server = new HttpServer(options, std::move(routes));
    if (!server->start()) __builtin_trap();
    return server;
  }();
  return *started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lumeno::fuzz::requireHttpAnswers(lumeno::fuzz::serveInMemory(
      server(), std::string(reinterpret_cast<const char*>(data), size)));
  return 0;
}
