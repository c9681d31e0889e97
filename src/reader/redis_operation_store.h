#pragma once
// The operation store that several read services share through one Redis server.
//
//   lumeno:ocr:queue                 a stream of turns, one for each image accepted, read by the
//                                    consumer group "readers"; an entry stays until its image is
//                                    finished, so XLEN counts the images waiting or being read
//   lumeno:ocr:turns                 a list of the clients with images waiting, the next to be
//                                    served first: a turn taken the first time is bound to the
//                                    oldest image of that client, which then goes to the back
//   lumeno:ocr:waiting:{client}      a list of that client's operations waiting, oldest first
//   lumeno:ocr:taken                 a hash: the operation each turn taken is bound to
//   lumeno:ocr:image:{id}            the image, until it is finished
//   lumeno:ocr:operation:{id}        a hash: status, created, lastUpdated (Unix ms), deliveries,
//                                    client, bytes, outcome; it expires `resultLifetime` after it
//                                    finishes
//   lumeno:ocr:client:{client}       a hash: how many images of that client wait or are being
//                                    read, and their bytes (its share of the queue is the bound:
//                                    client_share.h)
//   lumeno:ocr:clients               a sorted set of the clients with such a count, scored by
//                                    when their count goes by itself (Unix ms)
//   lumeno:ocr:kept                  a sorted set of the operations kept, scored by when each goes
//                                    (Unix ms): when its result expires, or for an unfinished one
//                                    when its client's count would go (`maxStoredResults` is the
//                                    bound)
//   lumeno:ocr:kept:{client}         the same for one client (its share of them is the bound)
//   lumeno:ocr:keepers               a sorted set of the clients with operations kept, scored by
//                                    when their last one goes
//
// A reader that dies leaves its entry pending in the group; another reader takes it over with
// XAUTOCLAIM once it has been idle for `claimTimeout`, so an accepted operation finishes or fails,
// never vanishes. Every change that must not be seen half-done runs as one Lua script.

#include <mutex>
#include <vector>

#include "reader/operation_store.h"
#include "reader/redis_connection.h"

namespace lumeno::reader {

class RedisOperationStore : public OperationStore {
 public:
  struct Options {
    RedisAddress address;
    OperationStoreLimits limits;
    // This reader's name in the consumer group; empty: the host name, process id and a random part.
    std::string consumer;
    // Operations kept by every replica together: a result is a few KiB of JSON (tens for a long
    // chat), so these fit in Redis's memory (deploy/redis-lumeno.conf) with room to spare.
    std::size_t maxStoredResults = 32768;
  };

  // Connects and creates the consumer group if there is none.
  static platform::Result<std::unique_ptr<RedisOperationStore>> open(Options options);

  platform::Result<void> submit(const std::string& id, std::string image,
                                const std::string& client) override;
  platform::Result<std::optional<Operation>> find(const std::string& id) override;
  platform::Result<std::optional<ClaimedImage>> claim(std::chrono::milliseconds wait) override;
  platform::Result<void> finish(const ClaimedImage& claimed, OperationStatus status,
                                std::string outcome) override;
  platform::Result<std::size_t> unfinished() override;
  platform::Result<void> checkReady() override;

  const std::string& consumer() const { return options_.consumer; }

 private:
  explicit RedisOperationStore(Options options);

  // Runs `use` on a pooled connection; a connection that broke is dropped, not pooled.
  template <class Use>
  auto withConnection(Use&& use) -> decltype(use(std::declval<RedisConnection&>()));
  // Marks the operation of a stream entry running; nothing when the entry has no live operation.
  platform::Result<std::optional<ClaimedImage>> take(RedisConnection& connection,
                                                     const redisReply& entry);

  Options options_;
  std::mutex poolMutex_;
  std::vector<std::unique_ptr<RedisConnection>> pool_;
};

}  // namespace lumeno::reader
