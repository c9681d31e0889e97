#include "reader/memory_operation_store.h"

#include <algorithm>
#include <utility>

#include "reader/client_share.h"

namespace lumeno::reader {

namespace {

std::size_t countOf(const std::map<std::string, std::size_t>& counts, const std::string& client) {
  const auto count = counts.find(client);
  return count == counts.end() ? 0 : count->second;
}

// One fewer for `client`, which is forgotten at none.
void release(std::map<std::string, std::size_t>& counts, const std::string& client) {
  if (const auto count = counts.find(client); count != counts.end() && --count->second == 0)
    counts.erase(count);
}

}  // namespace

MemoryOperationStore::MemoryOperationStore(Options options) : options_(std::move(options)) {}

void MemoryOperationStore::dropExpired() {
  const auto now = options_.clock();
  std::erase_if(entries_, [&](const auto& entry) {
    const bool hasExpired = entry.second.operation.isFinished() &&
                            now - entry.second.finishedAt > options_.limits.resultLifetime;
    if (hasExpired) release(storedByClient_, entry.second.client);
    return hasExpired;
  });
}

bool MemoryOperationStore::isFull(std::size_t moreBytes) const {
  return queue_.size() + claimedCount_ >= options_.limits.maxQueued ||
         moreBytes > options_.maxQueuedBytes - std::min(queuedBytes_, options_.maxQueuedBytes);
}

platform::Result<void> MemoryOperationStore::submit(const std::string& id, std::string image,
                                                    const std::string& client) {
  {
    std::lock_guard lock(mutex_);
    dropExpired();
    if (isFull(image.size())) {
      return platform::fail(kStoreErrorDomain, kStoreQueueFull, kQueuedImages.whenFull);
    }
    // Each client holds only its share of the queue, and of the results, which are kept until
    // they expire (client_share.h).
    const ShareState queued{options_.limits.maxQueued, queue_.size() + claimedCount_,
                            unfinishedByClient_.size(), countOf(unfinishedByClient_, client)};
    const ShareState kept{options_.maxStoredResults, entries_.size(), storedByClient_.size(),
                          countOf(storedByClient_, client)};
    for (const auto& [state, places] : {std::pair{queued, kQueuedImages}, {kept, kKeptResults}}) {
      ShareVerdict verdict = judgeShare(state);
      if (!options_.limits.isShared && verdict != ShareVerdict::full)
        verdict = ShareVerdict::accepted;
      if (verdict == ShareVerdict::full) {
        return platform::fail(kStoreErrorDomain, kStoreQueueFull, places.whenFull);
      }
      if (verdict != ShareVerdict::accepted) {
        return platform::fail(kStoreErrorDomain, kStoreQueueFull,
                              shareRefusalMessage(verdict, state, places));
      }
    }
    ++unfinishedByClient_[client];
    ++storedByClient_[client];
    Entry& entry = entries_[id];
    entry.operation.created = entry.operation.lastUpdated = std::chrono::system_clock::now();
    entry.imageBytes = image.size();
    entry.image = std::move(image);
    entry.client = client;
    queuedBytes_ += entry.imageBytes;
    queue_.push_back(id);
  }
  queued_.notify_one();
  return {};
}

platform::Result<std::optional<Operation>> MemoryOperationStore::find(const std::string& id) {
  std::lock_guard lock(mutex_);
  dropExpired();
  const auto it = entries_.find(id);
  if (it == entries_.end()) return std::nullopt;
  return it->second.operation;
}

platform::Result<std::optional<ClaimedImage>> MemoryOperationStore::claim(
    std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  if (!queued_.wait_for(lock, wait, [&] { return !queue_.empty(); })) return std::nullopt;
  ClaimedImage claimed;
  claimed.operationId = claimed.entryId = queue_.front();
  queue_.pop_front();
  // Only finished operations make room or expire, but a vanished one must not stop the reader.
  const auto found = entries_.find(claimed.operationId);
  if (found == entries_.end()) return std::nullopt;
  Entry& entry = found->second;
  entry.operation.status = OperationStatus::running;
  entry.operation.lastUpdated = std::chrono::system_clock::now();
  claimed.image = std::move(entry.image);
  entry.image.clear();
  ++claimedCount_;
  return claimed;
}

platform::Result<void> MemoryOperationStore::finish(const ClaimedImage& claimed,
                                                    OperationStatus status, std::string outcome) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(claimed.operationId);
  if (it == entries_.end()) return {};
  Operation& operation = it->second.operation;
  if (!operation.isFinished()) {
    --claimedCount_;
    queuedBytes_ -= std::exchange(it->second.imageBytes, 0);
    release(unfinishedByClient_, it->second.client);
  }
  operation.status = status;
  operation.outcome = std::move(outcome);
  operation.lastUpdated = std::chrono::system_clock::now();
  it->second.finishedAt = options_.clock();
  return {};
}

platform::Result<std::size_t> MemoryOperationStore::unfinished() {
  std::lock_guard lock(mutex_);
  return queue_.size() + claimedCount_;
}

platform::Result<void> MemoryOperationStore::checkReady() {
  std::lock_guard lock(mutex_);
  if (isFull()) {
    return platform::fail(kStoreErrorDomain, kStoreQueueFull, "The queue of images is full.");
  }
  return {};
}

}  // namespace lumeno::reader
