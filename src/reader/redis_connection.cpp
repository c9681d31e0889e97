#include "reader/redis_connection.h"

#include <charconv>
#include <optional>
#include <vector>

#include "reader/operation_store.h"

namespace lumeno::reader {

namespace {

// Splits milliseconds into seconds and microseconds: 1500 ms gives {1, 500000}.
timeval toTimeval(std::chrono::milliseconds duration) {
  return {static_cast<time_t>(duration.count() / 1000),
          static_cast<suseconds_t>(duration.count() % 1000 * 1000)};
}

// Accepts only text that is wholly a decimal number within [low, high]: from_chars must consume
// every character, so "12x" and "" fail, and "99999" fails as a port.
std::optional<int> parseNumber(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

std::unexpected<platform::Error> unavailable(const std::string& description) {
  return platform::fail(kStoreErrorDomain, kStoreUnavailable, description);
}

}  // namespace

std::string RedisAddress::text() const {
  return host + ":" + std::to_string(port) + "/" + std::to_string(database);
}

platform::Result<RedisAddress> parseRedisUrl(std::string_view url) {
  constexpr std::string_view scheme = "redis://";
  const auto bad = [&](const std::string& why) {
    return unavailable("The store address \"" + std::string(url) + "\" " + why +
                       " (expected redis://host:port/db).");
  };
  if (!url.starts_with(scheme)) return bad("is not a redis:// address");
  std::string_view rest = url.substr(scheme.size());
  RedisAddress address;
  // The database is cut off first, so neither the host nor the port can contain '/'. An empty part
  // after the slash keeps database 0.
  if (const auto slash = rest.find('/'); slash != std::string_view::npos) {
    const std::string_view database = rest.substr(slash + 1);
    if (!database.empty()) {
      const auto number = parseNumber(database, 0, 1 << 20);
      if (!number) return bad("has a database that is not a number");
      address.database = *number;
    }
    rest = rest.substr(0, slash);
  }
  if (rest.find('@') != std::string_view::npos)
    return bad("carries credentials, which are not supported");
  // A bracketed IPv6 host keeps its colons: "[::1]:6380" gives host "::1" and leaves ":6380".
  if (rest.starts_with('[')) {  // [::1]:6379
    const auto close = rest.find(']');
    if (close == std::string_view::npos) return bad("has an unclosed IPv6 host");
    address.host = std::string(rest.substr(1, close - 1));
    rest = rest.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return bad("has text after its host");
  } else {
    // Otherwise the first colon ends the host: "redis:6380" gives host "redis" and leaves ":6380".
    // With no colon the whole rest is the host and the port stays 6379.
    const auto colon = rest.find(':');
    address.host = std::string(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon);
  }
  if (address.host.empty()) return bad("has no host");
  // A trailing colon with nothing after it fails here, because parseNumber rejects empty text.
  if (rest.starts_with(':')) {
    const auto port = parseNumber(rest.substr(1), 1, 65535);
    if (!port) return bad("has a port that is not a number from 1 to 65535");
    address.port = *port;
  }
  return address;
}

RedisConnection::RedisConnection(redisContext* context, RedisAddress address)
    : context_(context), address_(std::move(address)) {}

RedisConnection::~RedisConnection() {
  redisFree(context_);
}

platform::Result<std::unique_ptr<RedisConnection>> RedisConnection::open(
    const RedisAddress& address, std::chrono::milliseconds timeout) {
  redisContext* context =
      redisConnectWithTimeout(address.host.c_str(), address.port, toTimeval(timeout));
  if (context == nullptr) return unavailable("Redis at " + address.text() + ": out of memory.");
  // Wrapped before the error check so the destructor frees the context on every early return
  // below.
  std::unique_ptr<RedisConnection> connection(new RedisConnection(context, address));
  if (context->err != 0) {
    return unavailable("Redis at " + address.text() + " cannot be reached: " + context->errstr +
                       ".");
  }
  // The connect timeout bounds only the connect; this applies the same bound to each command's
  // reads and writes.
  redisSetTimeout(context, toTimeval(timeout));
  redisEnableKeepAlive(context);
  if (address.database != 0) {
    if (auto selected = connection->command({"SELECT", std::to_string(address.database)});
        !selected)
      return std::unexpected(selected.error());
  }
  return connection;
}

platform::Result<RedisReply> RedisConnection::command(
    std::initializer_list<std::string_view> arguments) {
  if (isBroken()) return unavailable("Redis at " + address_.text() + ": the connection is broken.");
  std::vector<const char*> pointers;
  std::vector<std::size_t> lengths;
  for (const std::string_view argument : arguments) {
    pointers.push_back(argument.data());
    lengths.push_back(argument.size());
  }
  // Pointers and lengths are passed separately, so arguments may hold any bytes, including NULs. A
  // null reply means the transfer failed, and errstr says why.
  RedisReply reply(static_cast<redisReply*>(redisCommandArgv(
      context_, static_cast<int>(pointers.size()), pointers.data(), lengths.data())));
  if (!reply) {
    return unavailable("Redis at " + address_.text() + " did not answer: " + context_->errstr +
                       ".");
  }
  // An error reply leaves the connection usable. The message names the command by its first
  // argument.
  if (reply->type == REDIS_REPLY_ERROR) {
    return unavailable("Redis at " + address_.text() + " refused " +
                       std::string(*arguments.begin()) + ": " +
                       std::string(reply->str, reply->len));
  }
  return reply;
}

bool RedisConnection::isBroken() const {
  return context_->err != 0;
}

}  // namespace lumeno::reader
