#include "reader/redis_connection.h"

#include <gtest/gtest.h>

#include "fakes/unused_loopback_port.h"
#include "reader/operation_store.h"

namespace lumeno::reader {
namespace {

using namespace std::chrono_literals;

TEST(RedisConnectionTest, ParsesStoreAddresses) {
  struct Case {
    const char* url;
    std::string host;
    int port;
    int database;
  };
  const Case cases[] = {
      {"redis://127.0.0.1:6380/2", "127.0.0.1", 6380, 2},
      {"redis://redis.internal", "redis.internal", 6379, 0},
      {"redis://redis.internal/", "redis.internal", 6379, 0},
      {"redis://[::1]:7000/1", "::1", 7000, 1},
  };
  for (const Case& c : cases) {
    auto address = parseRedisUrl(c.url);
    ASSERT_TRUE(address) << c.url << ": " << address.error();
    EXPECT_EQ(address->host, c.host) << c.url;
    EXPECT_EQ(address->port, c.port) << c.url;
    EXPECT_EQ(address->database, c.database) << c.url;
  }
}

TEST(RedisConnectionTest, RefusesAddressesItCannotUse) {
  struct Case {
    const char* url;
    const char* says;
  };
  const Case cases[] = {
      {"http://127.0.0.1:6379", "is not a redis:// address"},
      {"redis://", "has no host"},
      {"redis://:6379/0", "has no host"},
      {"redis://127.0.0.1:0", "has a port that is not a number from 1 to 65535"},
      {"redis://127.0.0.1:65536", "has a port that is not a number from 1 to 65535"},
      {"redis://127.0.0.1:port", "has a port that is not a number from 1 to 65535"},
      {"redis://127.0.0.1/one", "has a database that is not a number"},
      {"redis://user:secret@127.0.0.1", "carries credentials, which are not supported"},
      {"redis://[::1", "has an unclosed IPv6 host"},
  };
  for (const Case& c : cases) {
    auto address = parseRedisUrl(c.url);
    ASSERT_FALSE(address) << c.url;
    EXPECT_NE(address.error().description.find(c.says), std::string::npos)
        << c.url << ": " << address.error().description;
  }
}

TEST(RedisConnectionTest, AServerThatIsNotThereIsAClearError) {
  const int port = testing::unusedLoopbackPort();
  auto connection = RedisConnection::open({"127.0.0.1", port, 0}, 2s);
  ASSERT_FALSE(connection);
  EXPECT_EQ(connection.error().code, kStoreUnavailable);
  EXPECT_NE(connection.error().description.find("cannot be reached"), std::string::npos)
      << connection.error().description;
}

}  // namespace
}  // namespace lumeno::reader
