#pragma once
// Where the read service keeps its operations and the images waiting to be read. One store may be
// shared by several service instances (replicas): any of them accepts an upload, any of them reads
// it, any of them answers the polls. The in-memory store serves one process; the Redis store a
// cluster (redis_operation_store.h).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace lumeno::reader {

// Error domain and codes of every store; the codes are the HTTP statuses the service answers with.
inline constexpr const char* kStoreErrorDomain = "operation store";
inline constexpr std::int64_t kStoreQueueFull = 429;
inline constexpr std::int64_t kStoreUnavailable = 503;

enum class OperationStatus { notStarted, running, succeeded, failed };
const char* operationStatusName(OperationStatus status);

struct Operation {
  OperationStatus status = OperationStatus::notStarted;
  std::chrono::system_clock::time_point created;
  std::chrono::system_clock::time_point lastUpdated;
  std::string outcome;  // JSON text once finished: the "analyzeResult", or the "error"

  bool isFinished() const {
    return status == OperationStatus::succeeded || status == OperationStatus::failed;
  }
};

// An image handed to one reader, which must finish it. A reader that goes silent for longer than
// the store's claim timeout loses it to another reader.
struct ClaimedImage {
  std::string operationId;
  std::string image;
  std::string entryId;  // the store's own handle of the queue entry
  int deliveries = 1;   // 1 the first time; more when readers before this one died
};

// An image handed out this often without being finished fails its operation instead of being
// handed out again: it would otherwise stop every reader in turn.
inline constexpr int kMaxDeliveries = 3;

class OperationStore {
 public:
  virtual ~OperationStore() = default;

  // Queues `image` under the new operation `id` for `client` (who sent it: see client_address.h);
  // kStoreQueueFull when the queue is at its limit or the client holds its share of it.
  virtual platform::Result<void> submit(const std::string& id, std::string image,
                                        const std::string& client) = 0;
  // The operation, or nothing when the id is unknown or its result has expired.
  virtual platform::Result<std::optional<Operation>> find(const std::string& id) = 0;
  // Hands out the next image to read and marks its operation running, waiting up to `wait` for
  // one; nothing when none came. Clients take turns, one image each, oldest first: a client that
  // uploads one image waits for at most one image of every other client waiting.
  virtual platform::Result<std::optional<ClaimedImage>> claim(std::chrono::milliseconds wait) = 0;
  // Records the outcome (JSON text) of a claimed image; the result then expires after the
  // store's result lifetime.
  virtual platform::Result<void> finish(const ClaimedImage& claimed, OperationStatus status,
                                        std::string outcome) = 0;
  // Images accepted and not yet finished, by every reader of the store.
  virtual platform::Result<std::size_t> unfinished() = 0;
  // Whether the store answers and has room for one more image.
  virtual platform::Result<void> checkReady() = 0;
};

struct OperationStoreLimits {
  // Images waiting or being read, by all readers, in number and in bytes; each client holds only
  // its share of both (client_share.h). Bytes are the bound that matters: the number is there for
  // tiny images. A keyboard's screenshot is 0.1-0.5 MiB; an upload at most 20 MiB.
  std::size_t maxQueued = 256;
  std::size_t maxQueuedBytes = 48 * 1024 * 1024;
  std::chrono::milliseconds resultLifetime = std::chrono::minutes(5);
  // How long a reader may hold an image without finishing it before another may take it over.
  std::chrono::milliseconds claimTimeout = std::chrono::seconds(30);
  // Whether each client holds only its share of the queue and of the results kept; without,
  // only the limits of the whole store hold (to measure what the shares cost).
  bool isShared = true;
};

// "memory" (or empty) for the in-memory store, "redis://host:port/db" for Redis (port 6379 and
// db 0 when left out). Connects at once, so a store that cannot be reached fails here.
platform::Result<std::unique_ptr<OperationStore>> openOperationStore(std::string_view address,
                                                                     OperationStoreLimits limits);

}  // namespace lumeno::reader
