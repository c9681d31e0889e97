#pragma once
// One connection to a Redis server (hiredis), for one thread at a time, and the parsing of the
// "redis://host:port/db" addresses that name a server.

#include <hiredis/hiredis.h>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace lumeno::reader {

struct RedisAddress {
  std::string host;
  int port = 6379;
  int database = 0;
  std::string text() const;  // "host:port/db", for messages
};

// "redis://host[:port][/db]"; anything else is an error that says what is wrong.
platform::Result<RedisAddress> parseRedisUrl(std::string_view url);

struct RedisReplyDeleter {
  void operator()(redisReply* reply) const { freeReplyObject(reply); }
};
using RedisReply = std::unique_ptr<redisReply, RedisReplyDeleter>;

class RedisConnection {
 public:
  // Connects and selects the database. `timeout` bounds the connect and every command; a
  // blocking command must ask to block for less.
  static platform::Result<std::unique_ptr<RedisConnection>> open(const RedisAddress& address,
                                                                 std::chrono::milliseconds timeout);
  ~RedisConnection();
  RedisConnection(const RedisConnection&) = delete;
  RedisConnection& operator=(const RedisConnection&) = delete;

  // Sends one command with binary-safe arguments. A Redis error reply and a failed transfer are
  // both errors (kStoreUnavailable); after a failed transfer the connection is broken for good.
  platform::Result<RedisReply> command(std::initializer_list<std::string_view> arguments);
  bool isBroken() const;

 private:
  RedisConnection(redisContext* context, RedisAddress address);
  redisContext* context_;
  RedisAddress address_;
};

}  // namespace lumeno::reader
