// The read service on a shared Redis store, against a real redis-server started for each test.

#include "reader/redis_operation_store.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <thread>

#include "fakes/redis_server.h"
#include "reader/ocr_read_service.h"
#include "reader/taking_turns.h"

namespace lumeno::reader {
namespace {

using namespace std::chrono_literals;

constexpr const char* kKey = "0123456789abcdef0123456789abcdef";
constexpr const char* kResults = "/vision/v3.2/read/analyzeResults/";

// Operation ids as the service makes them (the poll path takes only these).
const std::string kOperation = "00000000-0000-4000-8000-000000000001";
const std::string kOtherOperation = "00000000-0000-4000-8000-000000000002";
const std::string kThirdOperation = "00000000-0000-4000-8000-000000000003";
const std::string kOperationKey = "lumeno:ocr:operation:" + kOperation;

std::string fixture(const std::string& name) {
  std::ifstream file(std::string(LUMENO_SOURCE_DIR) + "/tests/fixtures/screenshots/" + name,
                     std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

struct Answer {
  int status = 0;
  std::string body;
  std::string location;  // Operation-Location
  nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
};

Answer request(int port, const std::string& method, const std::string& path,
               const std::string& body = {}) {
  httplib::Client client("127.0.0.1", port);
  const httplib::Headers headers = {{"Ocp-Apim-Subscription-Key", kKey}};
  auto result = method == "POST" ? client.Post(path, headers, body, "application/octet-stream")
                                 : client.Get(path, headers);
  if (!result) return {};
  return {result->status, result->body, result->get_header_value("Operation-Location")};
}

class RedisOperationStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!redis_.isRunning()) GTEST_SKIP() << redis_.whyNot();
  }

  std::shared_ptr<RedisOperationStore> openStore(
      OperationStoreLimits limits = {}, std::string consumer = {},
      std::size_t maxStoredResults = RedisOperationStore::Options{}.maxStoredResults) {
    auto address = parseRedisUrl(redis_.url(3));
    EXPECT_TRUE(address) << address.error();
    auto store =
        RedisOperationStore::open({*address, limits, std::move(consumer), maxStoredResults});
    EXPECT_TRUE(store) << store.error();
    return std::move(*store);
  }

  std::unique_ptr<OcrReadService> startService(std::shared_ptr<OperationStore> store) {
    OcrReadServiceOptions options;
    options.subscriptionKey = kKey;
    options.store = std::move(store);
    auto service = std::make_unique<OcrReadService>(options);
    EXPECT_TRUE(service->start());
    return service;
  }

  // A command straight to the server, outside any store.
  RedisReply redisCommand(std::initializer_list<std::string_view> arguments) {
    auto connection = RedisConnection::open(*parseRedisUrl(redis_.url(3)), 5s);
    EXPECT_TRUE(connection);
    auto reply = (*connection)->command(arguments);
    EXPECT_TRUE(reply) << reply.error();
    return reply ? std::move(*reply) : RedisReply();
  }

  lumeno::testing::RedisServer redis_;
};

TEST_F(RedisOperationStoreTest, SubmittedOnOneInstancePolledOnAnother) {
  auto first = startService(openStore());
  auto second = startService(openStore());

  const Answer accepted =
      request(first->port(), "POST", "/vision/v3.2/read/analyze", fixture("chat-light-short.png"));
  ASSERT_EQ(accepted.status, 202) << accepted.body;
  const std::string path = accepted.location.substr(accepted.location.find(kResults));

  ASSERT_TRUE(second->waitUntilIdle(60s));
  const Answer onSecond = request(second->port(), "GET", path);
  const Answer onFirst = request(first->port(), "GET", path);
  ASSERT_EQ(onSecond.status, 200);
  EXPECT_EQ(onSecond.json()["status"], "succeeded") << onSecond.body;
  EXPECT_EQ(onSecond.json()["analyzeResult"]["readResults"][0]["width"], 1080);
  EXPECT_EQ(onSecond.body, onFirst.body);
  EXPECT_EQ(request(second->port(), "GET", std::string(kResults) + "no-such-operation").status,
            404);
}

// Redis restarted without its data: the queue comes back with the next upload, the group of
// readers must come back too, or nothing is ever read again.
TEST_F(RedisOperationStoreTest, AServerThatLostItsDataIsReadFromAgain) {
  auto service = startService(openStore());
  redisCommand({"FLUSHDB"});
  EXPECT_EQ(request(service->port(), "GET", "/readyz").status, 200);
  const auto groups = redisCommand({"XINFO", "GROUPS", "lumeno:ocr:queue"});
  ASSERT_TRUE(groups) << "the readiness check puts the group back";
  EXPECT_EQ(groups->elements, 1u);
  redisCommand({"FLUSHDB"});
  const Answer accepted = request(service->port(), "POST", "/vision/v3.2/read/analyze",
                                  fixture("chat-light-short.png"));
  ASSERT_EQ(accepted.status, 202) << accepted.body;
  ASSERT_TRUE(service->waitUntilIdle(60s));
  const Answer answer =
      request(service->port(), "GET", accepted.location.substr(accepted.location.find(kResults)));
  EXPECT_EQ(answer.json()["status"], "succeeded") << answer.body;
}

TEST_F(RedisOperationStoreTest, AnImageOfAReaderThatDiedIsTakenOverAndFinished) {
  {
    // A reader claims the image and dies before finishing it: its claim stays pending in Redis.
    auto dying = openStore({}, "dying-reader");
    ASSERT_TRUE(dying->submit(kOperation, fixture("chat-light-short.png"), "client"));
    auto claimed = dying->claim(1s);
    ASSERT_TRUE(claimed && *claimed);
    EXPECT_EQ((*claimed)->operationId, kOperation);
    EXPECT_EQ(dying->find(kOperation).value()->status, OperationStatus::running);
  }
  OperationStoreLimits limits;
  limits.claimTimeout = 50ms;
  auto survivor = startService(openStore(limits, "surviving-reader"));
  ASSERT_TRUE(survivor->waitUntilIdle(60s));

  const Answer answer = request(survivor->port(), "GET", std::string(kResults) + kOperation);
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(answer.json()["status"], "succeeded") << answer.body;
  EXPECT_EQ(redisCommand({"HGET", kOperationKey, "deliveries"})->str, std::string("2"));
}

TEST_F(RedisOperationStoreTest, AnImageThatStopsEveryReaderFailsVisibly) {
  OperationStoreLimits limits;
  limits.claimTimeout = 0ms;  // every pending image may be taken over at once
  struct Case {
    std::string operation;
    int readersThatDie;
    std::string status;
  };
  // The last delivery allowed is still read; one more fails the operation.
  const Case cases[] = {{kOtherOperation, kMaxDeliveries - 1, "succeeded"},
                        {kOperation, kMaxDeliveries, "failed"}};
  for (const auto& c : cases) {
    auto store = openStore(limits);
    ASSERT_TRUE(store->submit(c.operation, fixture("chat-light-short.png"), "client"));
    for (int reader = 1; reader <= c.readersThatDie; ++reader) {
      auto claimed = openStore(limits, "reader-" + std::to_string(reader))->claim(1s);
      ASSERT_TRUE(claimed && *claimed) << reader;
      EXPECT_EQ((*claimed)->deliveries, reader);
    }
    auto service = startService(store);
    ASSERT_TRUE(service->waitUntilIdle(60s));
    const auto document =
        request(service->port(), "GET", std::string(kResults) + c.operation).json();
    EXPECT_EQ(document["status"], c.status) << c.readersThatDie << " readers died";
    if (c.status == "failed") {
      EXPECT_EQ(document["error"]["code"], "InvalidImage");
      EXPECT_EQ(document["error"]["message"],
                "The image could not be read: 3 readers stopped while reading it.");
    }
  }
}

TEST_F(RedisOperationStoreTest, AFinishedResultExpiresAfterItsLifetime) {
  auto store = openStore();  // 5 minutes
  ASSERT_TRUE(store->submit(kOperation, "image", "client"));
  const auto waiting = redisCommand({"PTTL", kOperationKey});
  EXPECT_EQ(waiting->integer, -1) << "an unfinished operation never expires";

  auto claimed = store->claim(1s);
  ASSERT_TRUE(claimed && *claimed);
  ASSERT_TRUE(store->finish(**claimed, OperationStatus::succeeded, "{}"));
  const auto ttl = redisCommand({"PTTL", kOperationKey})->integer;
  EXPECT_GT(ttl, (5min - 10s) / 1ms);
  EXPECT_LE(ttl, 5min / 1ms);
  EXPECT_EQ(store->find(kOperation).value()->status, OperationStatus::succeeded);
  EXPECT_EQ(store->unfinished().value(), 0u);

  // Redis drops the key when its time is up; the store then knows nothing of the operation.
  redisCommand({"PEXPIRE", kOperationKey, "1"});
  while (redisCommand({"EXISTS", kOperationKey})->integer != 0) {
  }
  EXPECT_EQ(store->find(kOperation).value(), std::nullopt);
}

TEST_F(RedisOperationStoreTest, AFullQueueRefusesUploadsWith429) {
  OperationStoreLimits limits;
  limits.maxQueued = 2;
  limits.claimTimeout = 1h;
  {
    // Two images held by a reader that is gone: they count until they are finished.
    auto holder = openStore(limits, "gone-reader");
    for (const std::string& id : {kOperation, kOtherOperation}) {
      ASSERT_TRUE(holder->submit(id, "image", "client of " + id));
      ASSERT_TRUE(holder->claim(1s).value());
    }
    EXPECT_EQ(holder->submit(kThirdOperation, "image", "another client").error().code,
              kStoreQueueFull);
  }
  auto service = startService(openStore(limits));
  const Answer refused = request(service->port(), "POST", "/vision/v3.2/read/analyze",
                                 fixture("chat-light-short.png"));
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.json()["error"]["code"], "429");
  EXPECT_TRUE(refused.location.empty());
  EXPECT_EQ(request(service->port(), "GET", "/readyz").status, 429);
  EXPECT_EQ(request(service->port(), "GET", "/healthz").status, 200);
}

// Replicas share each client's count: a client that holds its share on one is refused by
// another, and a result finished twice (a reader that came back late) frees its place once.
TEST_F(RedisOperationStoreTest, AClientHoldsItsShareAcrossReplicas) {
  OperationStoreLimits limits;
  limits.maxQueued = 4;  // alone, a client holds 2
  auto first = openStore(limits, "first");
  auto second = openStore(limits, "second");
  ASSERT_TRUE(first->submit(kOperation, "image", "203.0.113.7"));
  ASSERT_TRUE(second->submit(kOtherOperation, "image", "203.0.113.7"));
  const auto refused = first->submit(kThirdOperation, "image", "203.0.113.7");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, kStoreQueueFull);
  EXPECT_EQ(refused.error().description,
            "This client has 2 images waiting to be read, its share of the queue while 1 client "
            "uses it; another is taken once one is read.");

  auto claimed = first->claim(1s);
  ASSERT_TRUE(claimed && *claimed);
  EXPECT_EQ((*claimed)->operationId, kOperation);
  ASSERT_TRUE(first->finish(**claimed, OperationStatus::succeeded, "{}"));
  ASSERT_TRUE(second->finish(**claimed, OperationStatus::succeeded, "{}"));
  EXPECT_EQ(redisCommand({"HGET", "lumeno:ocr:client:203.0.113.7", "images"})->str,
            std::string("1"));
  ASSERT_TRUE(second->submit(kThirdOperation, "image", "203.0.113.7"));
  EXPECT_FALSE(first->submit("00000000-0000-4000-8000-000000000004", "image", "203.0.113.7"));
}

// Clients take turns across replicas, one image each: a client that uploads one image waits for
// at most one of every client that waits before it, however many those have waiting.
TEST_F(RedisOperationStoreTest, ClientsTakeTurnsOnEveryReplica) {
  std::shared_ptr<RedisOperationStore> replicas[] = {openStore({}, "first"),
                                                     openStore({}, "second")};
  int submitted = 0;
  const TakingTurns turns = takingTurns();
  for (const auto& [id, client] : turns.uploads)
    ASSERT_TRUE(replicas[++submitted % 2]->submit(id, "image of " + id, client)) << id;
  std::vector<std::string> order;
  for (std::size_t i = 0; i < turns.uploads.size(); ++i) {
    auto claimed = replicas[i % 2]->claim(1s);
    ASSERT_TRUE(claimed && *claimed) << i;
    EXPECT_EQ((*claimed)->image, "image of " + (*claimed)->operationId);
    order.push_back((*claimed)->operationId);
    ASSERT_TRUE(replicas[(i + 1) % 2]->finish(**claimed, OperationStatus::succeeded, "{}"));
  }
  EXPECT_EQ(order, turns.readOrder);
  EXPECT_EQ(replicas[0]->unfinished().value(), 0u);
  EXPECT_EQ(redisCommand({"EXISTS", "lumeno:ocr:turns", "lumeno:ocr:taken", "lumeno:ocr:image:a-1"})
                ->integer,
            0);
}

// With the default limits, eight addresses that each keep one big image (5 MiB) waiting leave
// room for a ninth client; a tenth big image would leave too little.
TEST_F(RedisOperationStoreTest, EightAddressesWithABigImageEachLeaveRoomForOthers) {
  auto store = openStore();
  const std::string big(5 << 20, 'x');
  for (int flooder = 10; flooder < 18; ++flooder) {
    const std::string address = "127.0.0." + std::to_string(flooder);
    EXPECT_TRUE(store->submit("big-" + address, big, address)) << address;
  }
  EXPECT_TRUE(store->submit("normal", "image", "127.0.0.2"));
  const auto refused = store->submit("big-127.0.0.18", big, "127.0.0.18");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, kStoreQueueFull);
  EXPECT_NE(refused.error().description.find("more than a new client's share"), std::string::npos)
      << refused.error().description;
  EXPECT_TRUE(store->submit("small-127.0.0.18", "image", "127.0.0.18"));
}

// Addresses that flood both replicas, one after another, while nothing is read: each takes a
// share of the queue the replicas share, and another client still gets in on either. A client
// whose last image is read is no longer counted, and one whose count went by itself neither.
TEST_F(RedisOperationStoreTest, FloodingAddressesLeaveRoomForAnotherClientOnEveryReplica) {
  OperationStoreLimits limits;
  limits.maxQueued = 32;
  std::shared_ptr<RedisOperationStore> replicas[] = {openStore(limits, "first"),
                                                     openStore(limits, "second")};
  int submitted = 0;
  const auto submit = [&](const std::string& client) {
    const std::string id = "flood-" + std::to_string(++submitted);
    return replicas[submitted % 2]->submit(id, "image", client);
  };
  for (int flooder = 10; flooder < 18; ++flooder) {
    const std::string address = "127.0.0." + std::to_string(flooder);
    int accepted = 0;
    while (submit(address)) ++accepted;
    EXPECT_GE(accepted, 1) << address;
  }
  EXPECT_FALSE(submit("127.0.0.10"));
  EXPECT_TRUE(replicas[0]->submit("normal-1", "image", "127.0.0.2"));
  EXPECT_TRUE(replicas[1]->submit("normal-2", "image", "127.0.0.3"));
  EXPECT_EQ(redisCommand({"ZCARD", "lumeno:ocr:clients"})->integer, 10);

  // 127.0.0.2 has its image read; 127.0.0.3's count goes by itself, as after a lost image.
  auto claimed = replicas[0]->claim(1s);
  ASSERT_TRUE(claimed && *claimed);
  while ((*claimed)->operationId != "normal-1") {
    claimed = replicas[0]->claim(1s);
    ASSERT_TRUE(claimed && *claimed);
  }
  ASSERT_TRUE(replicas[1]->finish(**claimed, OperationStatus::succeeded, "{}"));
  redisCommand({"DEL", "lumeno:ocr:client:127.0.0.3"});
  redisCommand({"ZADD", "lumeno:ocr:clients", "1", "127.0.0.3"});
  ASSERT_TRUE(replicas[1]->submit("normal-3", "image", "127.0.0.4"));
  EXPECT_EQ(redisCommand({"ZSCORE", "lumeno:ocr:clients", "127.0.0.2"})->type, REDIS_REPLY_NIL);
  EXPECT_EQ(redisCommand({"ZSCORE", "lumeno:ocr:clients", "127.0.0.3"})->type, REDIS_REPLY_NIL);
  EXPECT_EQ(redisCommand({"ZCARD", "lumeno:ocr:clients"})->integer, 9);
}

// Addresses that upload tiny images, each read at once, one after another on both replicas: each
// keeps a share of the results the replicas share, which stay until they expire, and another
// client still gets in.
TEST_F(RedisOperationStoreTest, FloodingAddressesLeaveRoomInTheResultsKept) {
  std::shared_ptr<RedisOperationStore> replicas[] = {openStore({}, "first", 128),
                                                     openStore({}, "second", 128)};
  int submitted = 0;
  const auto submitAndRead = [&](const std::string& client) -> platform::Result<void> {
    const std::string id = "tiny-" + std::to_string(++submitted);
    if (auto queued = replicas[submitted % 2]->submit(id, "image", client); !queued) return queued;
    auto claimed = replicas[(submitted + 1) % 2]->claim(1s);
    EXPECT_TRUE(claimed && *claimed && (*claimed)->operationId == id) << id;
    if (!claimed || !*claimed) return {};
    return replicas[submitted % 2]->finish(**claimed, OperationStatus::succeeded, "{}");
  };
  for (int flooder = 10; flooder < 26; ++flooder) {
    const std::string address = "127.0.0." + std::to_string(flooder);
    int accepted = 0;
    while (accepted < 200 && submitAndRead(address)) ++accepted;  // 128 places
    EXPECT_GE(accepted, 1) << address;
  }
  const auto refused = submitAndRead("127.0.0.10");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().description.find("results kept for it"), std::string::npos)
      << refused.error().description;
  EXPECT_TRUE(submitAndRead("127.0.0.2"));
  EXPECT_EQ(redisCommand({"ZCARD", "lumeno:ocr:keepers"})->integer, 17);
}

// A client that holds its share of the results gets in again once they expire.
TEST_F(RedisOperationStoreTest, ResultsThatExpireMakeRoom) {
  OperationStoreLimits limits;
  limits.resultLifetime = 1s;
  auto store = openStore(limits, "reader", 4);  // alone, a client keeps 2
  for (const std::string& id : {kOperation, kOtherOperation}) {
    ASSERT_TRUE(store->submit(id, "image", "203.0.113.7"));
    auto claimed = store->claim(1s);
    ASSERT_TRUE(claimed && *claimed);
    ASSERT_TRUE(store->finish(**claimed, OperationStatus::succeeded, "{}"));
  }
  const auto refused = store->submit(kThirdOperation, "image", "203.0.113.7");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().description,
            "This client has 2 results kept for it, its share of the store of results while 1 "
            "client uses it; more are taken as they expire.");
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!store->submit(kThirdOperation, "image", "203.0.113.7")) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the results never expired";
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(store->find(kOperation).value(), std::nullopt);
  EXPECT_EQ(redisCommand({"ZCARD", "lumeno:ocr:kept:203.0.113.7"})->integer, 1);
}

// A client keeps results while its last one is kept: once its first result expired, it still
// counts among the clients keeping results, and its share stays what it was.
TEST_F(RedisOperationStoreTest, AClientCountsUntilItsLastResultExpires) {
  OperationStoreLimits limits;
  limits.resultLifetime = 3s;
  auto store = openStore(limits, "reader");
  const auto submitAndRead = [&](const std::string& id) {
    ASSERT_TRUE(store->submit(id, "image", "203.0.113.7"));
    auto claimed = store->claim(1s);
    ASSERT_TRUE(claimed && *claimed);
    ASSERT_TRUE(store->finish(**claimed, OperationStatus::succeeded, "{}"));
  };
  submitAndRead(kOperation);
  std::this_thread::sleep_for(1500ms);
  submitAndRead(kOtherOperation);
  while (redisCommand({"EXISTS", kOperationKey})->integer != 0) std::this_thread::sleep_for(20ms);
  // Another client's upload forgets what expired.
  ASSERT_TRUE(store->submit(kThirdOperation, "image", "198.51.100.1"));
  ASSERT_EQ(redisCommand({"EXISTS", "lumeno:ocr:operation:" + kOtherOperation})->integer, 1)
      << "the second result expired too soon for this test: the machine is too slow";
  EXPECT_NE(redisCommand({"ZSCORE", "lumeno:ocr:keepers", "203.0.113.7"})->type, REDIS_REPLY_NIL);
  EXPECT_EQ(redisCommand({"ZCARD", "lumeno:ocr:keepers"})->integer, 2);
}

TEST_F(RedisOperationStoreTest, AStoreThatCannotBeReachedAnswers503) {
  auto service = startService(openStore());
  EXPECT_EQ(request(service->port(), "GET", "/readyz").status, 200);
  redis_.stop();

  const Answer upload = request(service->port(), "POST", "/vision/v3.2/read/analyze",
                                fixture("chat-light-short.png"));
  EXPECT_EQ(upload.status, 503);
  EXPECT_EQ(upload.json()["error"]["code"], "ServiceUnavailable");
  EXPECT_EQ(request(service->port(), "GET", std::string(kResults) + kOperation).status, 503);
  EXPECT_EQ(request(service->port(), "GET", "/readyz").status, 503);
  EXPECT_EQ(request(service->port(), "GET", "/healthz").status, 200);
}

TEST_F(RedisOperationStoreTest, ADrainingServiceTakesNoNewWorkButAnswersPolls) {
  auto service = startService(openStore());
  const Answer accepted = request(service->port(), "POST", "/vision/v3.2/read/analyze",
                                  fixture("chat-light-short.png"));
  ASSERT_EQ(accepted.status, 202);
  ASSERT_TRUE(service->waitUntilIdle(60s));
  service->drain();

  EXPECT_EQ(request(service->port(), "GET", "/readyz").status, 503);
  EXPECT_EQ(
      request(service->port(), "POST", "/vision/v3.2/read/analyze", fixture("chat-light-short.png"))
          .status,
      503);
  const std::string path = accepted.location.substr(accepted.location.find(kResults));
  EXPECT_EQ(request(service->port(), "GET", path).json()["status"], "succeeded");
}

}  // namespace
}  // namespace lumeno::reader
