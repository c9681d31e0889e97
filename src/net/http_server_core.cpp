/*
 * Decodes percent-encoded paths and queries, keeps the ordered registries that pick which
 * connection to close when a cap is reached, turns responses into Beast messages, and decides from
 * a request head alone whether it is refused or which route serves it. A session calls newParser
 * before each request, admit once the head is parsed, and answerToBroken when parsing fails.
 * OldestFirst and OpenStreams each lock their own mutex, so connections on any I/O thread can add,
 * remove and take entries at the same time.
 */
#include "net/http_server_core.h"

#include <algorithm>
#include <charconv>

namespace lumeno::net {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// None for a "%" not followed by two hex digits.
std::optional<std::string> percentDecode(std::string_view text, bool isPlusSpace) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      // Two characters must follow the "%": "a%4" (size 3, i = 1) fails because 1 + 2 >= 3, while
      // "%41" (i = 0) decodes to 'A'.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = hexValue(text[i + 1]);
      const int low = hexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // For example "%2F" gives 2 * 16 + 15 = 47, a '/'.
      decoded += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      decoded += isPlusSpace && text[i] == '+' ? ' ' : text[i];
    }
  }
  return decoded;
}

}  // namespace

namespace detail {

std::uint64_t OldestFirst::add(std::weak_ptr<Connection> connection) {
  std::lock_guard lock(mutex_);
  entries_.emplace(next_, std::move(connection));
  // Numbers start at 1 and only grow, so the map's first entry is always the oldest one still
  // held.
  return next_++;
}

bool OldestFirst::remove(std::uint64_t entry) {
  std::lock_guard lock(mutex_);
  return entries_.erase(entry) > 0;
}

std::shared_ptr<Connection> OldestFirst::takeOldest() {
  std::lock_guard lock(mutex_);
  while (!entries_.empty()) {
    auto connection = entries_.begin()->second.lock();
    // The entry is erased even when its connection is gone, which drops dead entries along the
    // way; a later remove() of a taken entry returns false, telling that session it was chosen to
    // close.
    entries_.erase(entries_.begin());
    if (connection) return connection;
  }
  return nullptr;
}

OpenStreams::Admission OpenStreams::admit(const std::string& client, bool isReconnecting,
                                          std::weak_ptr<Connection> connection,
                                          std::size_t maxTotal, std::size_t maxPerClient) {
  std::lock_guard lock(mutex_);
  // The map is ordered by entry number, so find_if finds the oldest reconnecting stream, of any
  // client when `of` is null.
  const auto oldestReconnecting = [&](const std::string* of) {
    return std::ranges::find_if(entries_, [&](const auto& item) {
      return item.second.isReconnecting && (!of || item.second.client == *of);
    });
  };
  Admission admission;
  auto room = entries_.end();
  const auto held = perClient_.find(client);
  // The client's own cap is checked first: a client at its cap only ever replaces one of its own
  // streams, even when the server's total is full as well.
  if (held != perClient_.end() && held->second >= maxPerClient) {
    room = oldestReconnecting(&client);
    if (room == entries_.end()) {
      admission.refusalStatus = 429;
      return admission;
    }
  } else if (entries_.size() >= maxTotal) {
    room = oldestReconnecting(nullptr);
    if (room == entries_.end()) {
      admission.refusalStatus = 503;
      return admission;
    }
  }
  if (room != entries_.end()) {
    admission.makesRoom = room->second.connection.lock();
    // The iterator overload, because the mutex is already held here; the number overload would
    // lock it a second time.
    remove(room);
  }
  // Entry numbers start at 1, so 0 is free to mean a refusal.
  admission.entry = next_++;
  entries_.emplace(admission.entry, Entry{client, isReconnecting, std::move(connection)});
  ++perClient_[client];
  return admission;
}

void OpenStreams::remove(std::uint64_t entry) {
  std::lock_guard lock(mutex_);
  if (auto it = entries_.find(entry); it != entries_.end()) remove(it);
}

void OpenStreams::remove(std::map<std::uint64_t, Entry>::iterator it) {
  auto held = perClient_.find(it->second.client);
  // A count that reaches zero is erased, so clients that have left do not pile up in the map.
  if (--held->second == 0) perClient_.erase(held);
  entries_.erase(it);
}

http::response<http::string_body> toBeast(HttpServerResponse response, bool keepAlive) {
  http::response<http::string_body> message;
  message.version(11);
  message.result(static_cast<unsigned>(response.status));
  for (const auto& [name, value] : response.headers.fields()) message.insert(name, value);
  message.body() = std::move(response.body);
  message.keep_alive(keepAlive);
  message.prepare_payload();
  return message;
}

}  // namespace detail

std::optional<std::string> HttpServerRequest::queryValue(std::string_view name) const {
  std::string_view rest = query;
  while (!rest.empty()) {
    // A missing '&' makes find return npos, so the last pair runs to the end: "a=1&b=2" yields
    // "a=1", leaving "b=2".
    const std::size_t end = std::min(rest.find('&'), rest.size());
    const std::string_view pair = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    const std::size_t equals = std::min(pair.find('='), pair.size());
    auto key = percentDecode(pair.substr(0, equals), true);
    // A key that cannot be decoded is skipped; for duplicate keys the first with a decodable value
    // wins, and "flag" without "=" gives an empty value.
    if (!key || *key != name) continue;
    auto value = percentDecode(pair.substr(std::min(equals + 1, pair.size())), true);
    if (value) return value;
  }
  return std::nullopt;
}

void HttpResponder::send(HttpServerResponse response) const {
  // Whichever of send, openEventStream or the answer deadline claims first is the only one that
  // answers.
  if (exchange_->claim()) exchange_->deliver(std::move(response));
}

std::shared_ptr<HttpEventStream> HttpResponder::openEventStream(EventStreamKind kind) const {
  if (!exchange_->claim()) return nullptr;
  return exchange_->openStream(kind);
}

HttpServer::Core::Core(HttpServerOptions o, std::vector<HttpRoute> r)
    : options(std::move(o)), routes(std::move(r)), answers(options.errorResponse) {
  // The route is unknown until the head is parsed, so the parser starts with the largest limit of
  // any route; with no routes it is 0.
  for (const auto& route : routes) largestBody = std::max(largestBody, route.maxBodyBytes);
}

HttpServer::Core::Admission HttpServer::Core::admit(const Parser::value_type& head,
                                                    bool isDeclaredTooLarge) const {
  Admission admission;
  auto refuse = [&](int status, const std::string& message) {
    admission.refusal = answers.error(status, message);
    return std::move(admission);
  };
  const auto host = head.find(http::field::host);
  const auto origin = head.find(http::field::origin);
  // A missing Host is refused; a missing Origin is allowed.
  if (host == head.end() || !isServedHost(host->value(), port, options.publicHostNames) ||
      (origin != head.end() && !isServedOrigin(origin->value(), port, options.publicHostNames))) {
    return refuse(403, options.forbiddenMessage);
  }
  const std::string_view target = head.target();
  const std::size_t queryStart = std::min(target.find('?'), target.size());
  auto path = percentDecode(target.substr(0, queryStart), false);
  // The path is matched after decoding, so "%2F" counts as '/', and a bad escape such as "%zz"
  // gets 400.
  if (!path || !path->starts_with('/')) return refuse(400, "The request's path is not valid.");

  std::string allowed;
  for (const auto& route : routes) {
    const bool isPrefix = route.path.ends_with('*');
    const std::string_view fixed =
        std::string_view(route.path).substr(0, route.path.size() - (isPrefix ? 1 : 0));
    if (isPrefix ? !path->starts_with(fixed) : *path != fixed) continue;
    if (route.method != head.method_string()) {
      // Methods of routes whose path matched build the Allow list, e.g. "GET, POST"; it is used
      // only when no route takes the request's method.
      allowed += (allowed.empty() ? "" : ", ") + route.method;
      continue;
    }
    admission.route = &route;
    if (isPrefix) admission.request.wildcard = path->substr(fixed.size());
    break;
  }
  if (!admission.route && !allowed.empty()) {
    admission.refusal = answers.error(405, "The method " + std::string(head.method_string()) +
                                               " is not allowed here; use " + allowed + ".");
    admission.refusal->headers.add("Allow", allowed);
    return admission;
  }
  if (!admission.route) return refuse(404, "There is nothing at " + *path + ".");
  const auto length = head.find(http::field::content_length);
  std::uint64_t declared = 0;
  // A value from_chars cannot read leaves `declared` at 0.
  if (length != head.end()) {
    std::from_chars(length->value().data(), length->value().data() + length->value().size(),
                    declared);
  }
  // `isDeclaredTooLarge` measured against the largest limit of all routes, `declared` against this
  // route's: with a limit of 1024, "Content-Length: 2000" gets 413 before any body byte is read.
  if (isDeclaredTooLarge || declared > admission.route->maxBodyBytes)
    return refuse(413, admission.route->tooLargeMessage);
  HttpServerRequest& request = admission.request;
  request.method = std::string(head.method_string());
  request.path = std::move(*path);
  // An empty query when the target has no "?".
  request.query = std::string(target.substr(std::min(queryStart + 1, target.size())));
  for (const auto& field : head) {
    request.headers.add(std::string(field.name_string()), std::string(field.value()));
  }
  return admission;
}

void HttpServer::Core::newParser(std::optional<Parser>& parser) const {
  parser.emplace();
  parser->header_limit(static_cast<std::uint32_t>(options.maxHeaderBytes));
  parser->body_limit(largestBody);
}

std::optional<HttpServerResponse> HttpServer::Core::answerToBroken(
    const beast::error_code& error) const {
  if (error == http::error::header_limit) return answers.headTooLarge();
  // Any other error of Beast's HTTP category is a malformed message, except those meaning the
  // stream ended or needs more bytes; socket errors and timeouts fall through to none, and the
  // session just closes.
  const bool isMalformed =
      error.category() == http::make_error_code(http::error::bad_method).category() &&
      error != http::error::end_of_stream && error != http::error::partial_message &&
      error != http::error::need_more;
  if (isMalformed) return answers.notHttp();
  return std::nullopt;
}

}  // namespace lumeno::net
