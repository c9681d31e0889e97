#include "reader/redis_operation_store.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <map>

#include "platform/random.h"
#include "reader/client_share.h"

namespace lumeno::reader {

namespace {

using namespace std::chrono_literals;

constexpr std::string_view kQueueKey = "lumeno:ocr:queue";
constexpr std::string_view kGroup = "readers";
constexpr std::string_view kTurnsKey = "lumeno:ocr:turns";
constexpr std::string_view kWaitingPrefix = "lumeno:ocr:waiting:";
constexpr std::string_view kTakenKey = "lumeno:ocr:taken";
constexpr std::string_view kImagePrefix = "lumeno:ocr:image:";
constexpr std::string_view kOperationPrefix = "lumeno:ocr:operation:";
constexpr std::string_view kClientPrefix = "lumeno:ocr:client:";
constexpr std::string_view kClientsKey = "lumeno:ocr:clients";
constexpr std::string_view kKeptKey = "lumeno:ocr:kept";
constexpr std::string_view kKeptPrefix = "lumeno:ocr:kept:";
constexpr std::string_view kKeepersKey = "lumeno:ocr:keepers";

// Every command is answered within this time or the connection counts as broken; a claim blocks
// for at most kLongestBlock of it.
constexpr auto kCommandTimeout = 5s;
constexpr auto kLongestBlock = 1s;

// Functions of the scripts below. `judge` is the rule of client_share.h: 0 accepted, 1 full, 2 over
// its share, 3 the rest is kept for clients that hold none, 4 over a newcomer's share.
constexpr std::string_view kShareFunctions = R"lua(
local function judge(limit, total, holders, held, asked)
  if asked > limit - math.min(total, limit) then return 1 end
  local newcomer = 0
  if held == 0 then newcomer = 1 end
  local share = math.max(1, math.floor(limit / (holders + newcomer + 1)))
  if held + asked > share then return 2 + newcomer * 2 end
  if newcomer == 1 then return 0 end
  if total + asked + share > limit then return 3 end
  return 0
end
-- Keeps the client's operation `id` among the results kept until `expires` (ms); the client counts
-- among those keeping results until its last one goes.
local function keep(kept, clientKept, keepers, id, client, expires, now)
  redis.call('ZADD', kept, expires, id)
  redis.call('ZADD', clientKept, expires, id)
  local last = tonumber(redis.call('ZRANGE', clientKept, -1, -1, 'WITHSCORES')[2])
  redis.call('PEXPIRE', clientKept, math.max(1, last - now))
  redis.call('ZADD', keepers, last, client)
end
)lua";

// KEYS: queue, operation, the client's holding (a hash: images, bytes), the clients holding
// images, the results kept, the client's results kept, the clients keeping results (the last
// three sorted by when each goes, Unix ms), the turns, the client's images waiting, the image.
// ARGV: queue limit, id, now (ms), image, client, the holding's lifetime (ms), results limit,
// 1 when clients hold only their shares (else only the limits of the whole store hold), the
// queue's limit in bytes, the prefix of the holdings. {0} when queued, else {verdict, place, held,
// holders}: place 1 the queue, 2 the results, 3 the queue's bytes. What went by itself (lost
// images' holdings, expired results) is forgotten first. An operation is kept while unfinished for
// as long as its client's holding, and then until its result expires.
const std::string kSubmitScript = std::string(kShareFunctions) + R"lua(
local now = tonumber(ARGV[3])
for i = 4, 7 do redis.call('ZREMRANGEBYSCORE', KEYS[i], '-inf', now) end
local holders = redis.call('ZRANGE', KEYS[4], 0, -1)
local queuedBytes = 0
for _, holder in ipairs(holders) do
  queuedBytes = queuedBytes + tonumber(redis.call('HGET', ARGV[10] .. holder, 'bytes') or '0')
end
local held = redis.call('HMGET', KEYS[3], 'images', 'bytes')
local size = string.len(ARGV[4])
local places = {
  {tonumber(ARGV[1]), redis.call('XLEN', KEYS[1]), #holders, tonumber(held[1] or '0'), 1},
  {tonumber(ARGV[7]), redis.call('ZCARD', KEYS[5]), redis.call('ZCARD', KEYS[7]),
   redis.call('ZCARD', KEYS[6]), 1},
  {tonumber(ARGV[9]), queuedBytes, #holders, tonumber(held[2] or '0'), size},
}
for place, state in ipairs(places) do
  local verdict = judge(state[1], state[2], state[3], state[4], state[5])
  if ARGV[8] ~= '1' and verdict ~= 1 then verdict = 0 end
  if verdict ~= 0 then return {verdict, place, state[4], state[3]} end
end
local lifetime = tonumber(ARGV[6])
redis.call('HINCRBY', KEYS[3], 'images', 1)
redis.call('HINCRBY', KEYS[3], 'bytes', size)
redis.call('PEXPIRE', KEYS[3], lifetime)
redis.call('ZADD', KEYS[4], now + lifetime, ARGV[5])
keep(KEYS[5], KEYS[6], KEYS[7], ARGV[2], ARGV[5], now + lifetime, now)
redis.call('HSET', KEYS[2], 'status', 'notStarted', 'created', ARGV[3], 'lastUpdated', ARGV[3],
           'deliveries', 0, 'client', ARGV[5], 'bytes', size)
redis.call('SET', KEYS[10], ARGV[4])
if redis.call('RPUSH', KEYS[9], ARGV[2]) == 1 then redis.call('RPUSH', KEYS[8], ARGV[5]) end
redis.call('XADD', KEYS[1], '*', 'turn', 1)
return {0}
)lua";

// KEYS: queue, turns, taken. ARGV: group, entry id, now (ms), the prefix of the clients' images
// waiting, of the operations, of the images. An entry of the queue is a turn: the first time it is
// taken it is bound to the oldest image of the client whose turn it is, which goes behind the
// others if it has more waiting; taken again (its reader went silent) it gives the same image.
// {deliveries, operation id, image}, or {0} when the entry has no live operation (it is dropped).
constexpr std::string_view kTakeScript = R"lua(
local id = redis.call('HGET', KEYS[3], ARGV[2])
while not id do
  local client = redis.call('LPOP', KEYS[2])
  if not client then break end
  local waiting = ARGV[4] .. client
  id = redis.call('LPOP', waiting)
  if redis.call('LLEN', waiting) > 0 then redis.call('RPUSH', KEYS[2], client) end
  if id then redis.call('HSET', KEYS[3], ARGV[2], id) end
end
local status = false
if id then status = redis.call('HGET', ARGV[5] .. id, 'status') end
if not status or status == 'succeeded' or status == 'failed' then
  redis.call('XACK', KEYS[1], ARGV[1], ARGV[2])
  redis.call('XDEL', KEYS[1], ARGV[2])
  redis.call('HDEL', KEYS[3], ARGV[2])
  if id then redis.call('DEL', ARGV[6] .. id) end
  return {0}
end
redis.call('HSET', ARGV[5] .. id, 'status', 'running', 'lastUpdated', ARGV[3])
local deliveries = redis.call('HINCRBY', ARGV[5] .. id, 'deliveries', 1)
return {deliveries, id, redis.call('GET', ARGV[6] .. id) or ''}
)lua";

// KEYS: queue, operation, the clients holding images, the results kept, the clients keeping
// results, taken, the image. ARGV: group, entry id, status, outcome, now (ms), lifetime (ms), the
// prefix of the clients' holdings, the prefix of the clients' results kept, the operation's id.
// An operation finished twice (its first reader came back after another took it over) leaves its
// client's holding once.
const std::string kFinishScript = std::string(kShareFunctions) + R"lua(
redis.call('XACK', KEYS[1], ARGV[1], ARGV[2])
redis.call('XDEL', KEYS[1], ARGV[2])
redis.call('HDEL', KEYS[6], ARGV[2])
redis.call('DEL', KEYS[7])
if redis.call('EXISTS', KEYS[2]) == 1 then
  local fields = redis.call('HMGET', KEYS[2], 'status', 'client', 'bytes')
  local status, client = fields[1], fields[2]
  if client and status ~= 'succeeded' and status ~= 'failed' then
    local holding = ARGV[7] .. client
    if redis.call('HINCRBY', holding, 'images', -1) <= 0 then
      redis.call('DEL', holding)
      redis.call('ZREM', KEYS[3], client)
    else
      redis.call('HINCRBY', holding, 'bytes', -tonumber(fields[3] or '0'))
    end
  end
  redis.call('HSET', KEYS[2], 'status', ARGV[3], 'outcome', ARGV[4], 'lastUpdated', ARGV[5])
  redis.call('PEXPIRE', KEYS[2], ARGV[6])
  if client then
    keep(KEYS[4], ARGV[8] .. client, KEYS[5], ARGV[9], client,
         tonumber(ARGV[5]) + tonumber(ARGV[6]), tonumber(ARGV[5]))
  end
end
return 1
)lua";

std::string operationKey(std::string_view id) {
  return std::string(kOperationPrefix) + std::string(id);
}

std::string nowMilliseconds() {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count());
}

std::chrono::system_clock::time_point fromMilliseconds(const std::string& text) {
  long long value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(value));
}

std::optional<OperationStatus> statusFromName(std::string_view name) {
  for (auto status : {OperationStatus::notStarted, OperationStatus::running,
                      OperationStatus::succeeded, OperationStatus::failed}) {
    if (name == operationStatusName(status)) return status;
  }
  return std::nullopt;
}

std::string text(const redisReply& reply) {
  return reply.str ? std::string(reply.str, reply.len) : std::string();
}

std::unexpected<platform::Error> unexpectedReply(std::string_view command) {
  return platform::fail(kStoreErrorDomain, kStoreUnavailable,
                        "Redis answered " + std::string(command) + " in an unexpected shape.");
}

// Group position 0: images queued before any reader existed are read too. A Redis server that
// restarted without its data has lost the group while uploads create the queue again: without
// the group nothing would ever be read.
platform::Result<void> ensureGroup(RedisConnection& redis) {
  auto created = redis.command({"XGROUP", "CREATE", kQueueKey, kGroup, "0", "MKSTREAM"});
  if (!created && created.error().description.find("BUSYGROUP") == std::string::npos)
    return std::unexpected(created.error());
  return {};
}

bool isNoGroup(const platform::Result<RedisReply>& reply) {
  return !reply && reply.error().description.find("NOGROUP") != std::string::npos;
}

std::string defaultConsumer() {
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  return std::string(host) + ":" + std::to_string(getpid()) + ":" +
         platform::randomUuid().substr(0, 8);
}

}  // namespace

RedisOperationStore::RedisOperationStore(Options options) : options_(std::move(options)) {
  if (options_.consumer.empty()) options_.consumer = defaultConsumer();
}

platform::Result<std::unique_ptr<RedisOperationStore>> RedisOperationStore::open(Options options) {
  std::unique_ptr<RedisOperationStore> store(new RedisOperationStore(std::move(options)));
  auto connection = RedisConnection::open(store->options_.address, kCommandTimeout);
  if (!connection) return std::unexpected(connection.error());
  if (auto group = ensureGroup(**connection); !group) return std::unexpected(group.error());
  store->pool_.push_back(std::move(*connection));
  return store;
}

template <class Use>
auto RedisOperationStore::withConnection(Use&& use)
    -> decltype(use(std::declval<RedisConnection&>())) {
  std::unique_ptr<RedisConnection> connection;
  {
    std::lock_guard lock(poolMutex_);
    if (!pool_.empty()) {
      connection = std::move(pool_.back());
      pool_.pop_back();
    }
  }
  if (!connection) {
    auto opened = RedisConnection::open(options_.address, kCommandTimeout);
    if (!opened) return std::unexpected(opened.error());
    connection = std::move(*opened);
  }
  auto result = use(*connection);
  if (!connection->isBroken()) {
    std::lock_guard lock(poolMutex_);
    pool_.push_back(std::move(connection));
  }
  return result;
}

platform::Result<void> RedisOperationStore::submit(const std::string& id, std::string image,
                                                   const std::string& client) {
  // A count whose images were lost (Redis restarted without its data) goes by itself.
  const auto countLifetime = std::max<std::chrono::milliseconds>(
      1min, options_.limits.claimTimeout * (kMaxDeliveries + 1));
  return withConnection([&](RedisConnection& redis) -> platform::Result<void> {
    auto queued = redis.command({"EVAL",
                                 kSubmitScript,
                                 "10",
                                 kQueueKey,
                                 operationKey(id),
                                 std::string(kClientPrefix) + client,
                                 kClientsKey,
                                 kKeptKey,
                                 std::string(kKeptPrefix) + client,
                                 kKeepersKey,
                                 kTurnsKey,
                                 std::string(kWaitingPrefix) + client,
                                 std::string(kImagePrefix) + id,
                                 std::to_string(options_.limits.maxQueued),
                                 id,
                                 nowMilliseconds(),
                                 image,
                                 client,
                                 std::to_string(countLifetime.count()),
                                 std::to_string(options_.maxStoredResults),
                                 options_.limits.isShared ? "1" : "0",
                                 std::to_string(options_.limits.maxQueuedBytes),
                                 kClientPrefix});
    if (!queued) return std::unexpected(queued.error());
    const redisReply& reply = **queued;
    const auto number = [&](std::size_t i) {
      return reply.element[i]->type == REDIS_REPLY_INTEGER ? reply.element[i]->integer : -1;
    };
    if (reply.type != REDIS_REPLY_ARRAY || reply.elements == 0) {
      return unexpectedReply("the submission");
    }
    if (number(0) == 0) return {};
    if (reply.elements != 4 || number(0) < 1 || number(0) > 4 || number(1) < 1 || number(1) > 3 ||
        number(2) < 0 || number(3) < 0) {
      return unexpectedReply("the submission");
    }
    const SharedPlaces& places =
        number(1) == 1 ? kQueuedImages : (number(1) == 2 ? kKeptResults : kQueuedBytes);
    if (number(0) == 1) return platform::fail(kStoreErrorDomain, kStoreQueueFull, places.whenFull);
    const ShareVerdict verdicts[] = {ShareVerdict::overShare, ShareVerdict::keptForNewcomers,
                                     ShareVerdict::overNewcomerShare};
    const bool isBytes = number(1) == 3;
    const ShareState state{isBytes ? options_.limits.maxQueuedBytes : 0, 0,
                           static_cast<std::size_t>(number(3)), static_cast<std::size_t>(number(2)),
                           isBytes ? image.size() : 1};
    return platform::fail(kStoreErrorDomain, kStoreQueueFull,
                          shareRefusalMessage(verdicts[number(0) - 2], state, places));
  });
}

platform::Result<std::optional<Operation>> RedisOperationStore::find(const std::string& id) {
  return withConnection([&](RedisConnection& redis) -> platform::Result<std::optional<Operation>> {
    auto reply = redis.command({"HGETALL", operationKey(id)});
    if (!reply) return std::unexpected(reply.error());
    if ((*reply)->type != REDIS_REPLY_ARRAY) return unexpectedReply("HGETALL");
    if ((*reply)->elements == 0) return std::nullopt;
    std::map<std::string, std::string> fields;
    for (std::size_t i = 0; i + 1 < (*reply)->elements; i += 2)
      fields[text(*(*reply)->element[i])] = text(*(*reply)->element[i + 1]);
    const auto status = statusFromName(fields["status"]);
    if (!status) return unexpectedReply("the operation's status");
    Operation operation;
    operation.status = *status;
    operation.created = fromMilliseconds(fields["created"]);
    operation.lastUpdated = fromMilliseconds(fields["lastUpdated"]);
    operation.outcome = std::move(fields["outcome"]);
    return operation;
  });
}

// `entry` is one stream entry as XREADGROUP and XAUTOCLAIM give it: [id, [field, value, ...]].
platform::Result<std::optional<ClaimedImage>> RedisOperationStore::take(RedisConnection& redis,
                                                                        const redisReply& entry) {
  if (entry.type != REDIS_REPLY_ARRAY || entry.elements != 2) return unexpectedReply("the entry");
  ClaimedImage claimed;
  claimed.entryId = text(*entry.element[0]);
  auto taken = redis.command({"EVAL", kTakeScript, "3", kQueueKey, kTurnsKey, kTakenKey, kGroup,
                              claimed.entryId, nowMilliseconds(), kWaitingPrefix, kOperationPrefix,
                              kImagePrefix});
  if (!taken) return std::unexpected(taken.error());
  const redisReply& reply = **taken;
  if (reply.type != REDIS_REPLY_ARRAY || reply.elements == 0 ||
      reply.element[0]->type != REDIS_REPLY_INTEGER)
    return unexpectedReply("the claim");
  if (reply.element[0]->integer == 0) return std::nullopt;
  if (reply.elements != 3) return unexpectedReply("the claim");
  claimed.deliveries = static_cast<int>(reply.element[0]->integer);
  claimed.operationId = text(*reply.element[1]);
  claimed.image = text(*reply.element[2]);
  return claimed;
}

platform::Result<std::optional<ClaimedImage>> RedisOperationStore::claim(
    std::chrono::milliseconds wait) {
  return withConnection(
      [&](RedisConnection& redis) -> platform::Result<std::optional<ClaimedImage>> {
        // First an image whose reader went silent, then a new one.
        const std::string idle = std::to_string(options_.limits.claimTimeout.count());
        auto autoclaim = [&] {
          return redis.command(
              {"XAUTOCLAIM", kQueueKey, kGroup, options_.consumer, idle, "0-0", "COUNT", "1"});
        };
        auto reclaimed = autoclaim();
        if (isNoGroup(reclaimed)) {
          if (auto group = ensureGroup(redis); !group) return std::unexpected(group.error());
          reclaimed = autoclaim();
        }
        if (!reclaimed) return std::unexpected(reclaimed.error());
        if ((*reclaimed)->type != REDIS_REPLY_ARRAY || (*reclaimed)->elements < 2 ||
            (*reclaimed)->element[1]->type != REDIS_REPLY_ARRAY)
          return unexpectedReply("XAUTOCLAIM");
        const redisReply& stolen = *(*reclaimed)->element[1];
        for (std::size_t i = 0; i < stolen.elements; ++i) {
          if (stolen.element[i]->type == REDIS_REPLY_NIL) continue;  // deleted meanwhile
          auto taken = take(redis, *stolen.element[i]);
          if (!taken || *taken) return taken;
        }

        const auto block = std::clamp(wait, std::chrono::milliseconds(1),
                                      std::chrono::milliseconds(kLongestBlock));
        auto fresh =
            redis.command({"XREADGROUP", "GROUP", kGroup, options_.consumer, "COUNT", "1", "BLOCK",
                           std::to_string(block.count()), "STREAMS", kQueueKey, ">"});
        if (!fresh) return std::unexpected(fresh.error());
        if ((*fresh)->type == REDIS_REPLY_NIL) return std::nullopt;
        // [[stream, [entry]]]
        const redisReply& streams = **fresh;
        if (streams.type != REDIS_REPLY_ARRAY || streams.elements != 1 ||
            streams.element[0]->type != REDIS_REPLY_ARRAY || streams.element[0]->elements != 2 ||
            streams.element[0]->element[1]->type != REDIS_REPLY_ARRAY)
          return unexpectedReply("XREADGROUP");
        const redisReply& entries = *streams.element[0]->element[1];
        if (entries.elements == 0) return std::nullopt;
        return take(redis, *entries.element[0]);
      });
}

platform::Result<void> RedisOperationStore::finish(const ClaimedImage& claimed,
                                                   OperationStatus status, std::string outcome) {
  return withConnection([&](RedisConnection& redis) -> platform::Result<void> {
    auto finished = redis.command(
        {"EVAL", kFinishScript, "7", kQueueKey, operationKey(claimed.operationId), kClientsKey,
         kKeptKey, kKeepersKey, kTakenKey, std::string(kImagePrefix) + claimed.operationId, kGroup,
         claimed.entryId, operationStatusName(status), outcome, nowMilliseconds(),
         std::to_string(std::max<long long>(1, options_.limits.resultLifetime.count())),
         kClientPrefix, kKeptPrefix, claimed.operationId});
    if (!finished) return std::unexpected(finished.error());
    return {};
  });
}

platform::Result<std::size_t> RedisOperationStore::unfinished() {
  return withConnection([&](RedisConnection& redis) -> platform::Result<std::size_t> {
    auto length = redis.command({"XLEN", kQueueKey});
    if (!length) return std::unexpected(length.error());
    if ((*length)->type != REDIS_REPLY_INTEGER) return unexpectedReply("XLEN");
    return static_cast<std::size_t>((*length)->integer);
  });
}

platform::Result<void> RedisOperationStore::checkReady() {
  // Ready means able to read too: the group is there (again, after a restart without data).
  auto group = withConnection([](RedisConnection& redis) { return ensureGroup(redis); });
  if (!group) return group;
  auto count = unfinished();
  if (!count) return std::unexpected(count.error());
  if (*count >= options_.limits.maxQueued)
    return platform::fail(kStoreErrorDomain, kStoreQueueFull, "The queue of images is full.");
  return {};
}

}  // namespace lumeno::reader
