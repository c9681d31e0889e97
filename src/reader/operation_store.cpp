#include "reader/operation_store.h"

#include "reader/memory_operation_store.h"
#include "reader/redis_operation_store.h"

namespace lumeno::reader {

const char* operationStatusName(OperationStatus status) {
  switch (status) {
    case OperationStatus::notStarted:
      return "notStarted";
    case OperationStatus::running:
      return "running";
    case OperationStatus::succeeded:
      return "succeeded";
    case OperationStatus::failed:
      return "failed";
  }
  // Reached only for a value outside the four enumerators, which is reported as failed.
  return "failed";
}

platform::Result<std::unique_ptr<OperationStore>> openOperationStore(std::string_view address,
                                                                     OperationStoreLimits limits) {
  if (address.empty() || address == "memory") {
    MemoryOperationStore::Options options;
    options.limits = limits;
    return std::make_unique<MemoryOperationStore>(std::move(options));
  }
  // A parse error is passed on unchanged, so its message says what is wrong with the address.
  auto redis = parseRedisUrl(address);
  if (!redis) return std::unexpected(redis.error());
  auto store = RedisOperationStore::open({*redis, limits, {}});
  if (!store) return std::unexpected(store.error());
  return std::unique_ptr<OperationStore>(std::move(*store));
}

}  // namespace lumeno::reader
