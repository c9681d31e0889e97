/*
 * Keeps every operation in memory under one mutex. submit judges the client's shares of the queue,
 * of its bytes and of the kept results, then records the entry and puts the client in line. claim
 * serves clients in turns, taking the oldest image of the client whose turn it is. finish frees
 * the image's room in the queue, but the result keeps its place until dropExpired removes it after
 * its lifetime. These calls keep the waiting and claimed counts, the queued bytes and both
 * per-client maps in step with the entries.
 */
#include "reader/memory_operation_store.h"

#include <algorithm>
#include <utility>

#include "reader/client_share.h"

namespace lumeno::reader {

namespace {

// A client that is missing from the map holds nothing.
std::size_t countOf(const std::map<std::string, std::size_t>& counts, const std::string& client) {
  const auto count = counts.find(client);
  return count == counts.end() ? 0 : count->second;
}

// One fewer for `client`, which is forgotten at none.
void release(std::map<std::string, std::size_t>& counts, const std::string& client) {
  // Erasing a client at zero keeps the map's size equal to the number of clients holding
  // something, and that size is what submit passes as holders.
  if (const auto count = counts.find(client); count != counts.end() && --count->second == 0)
    counts.erase(count);
}

}  // namespace

MemoryOperationStore::MemoryOperationStore(Options options) : options_(std::move(options)) {}

void MemoryOperationStore::dropExpired() {
  const auto now = options_.clock();
  // Only finished entries expire, and they expire by the clock in the options; an unfinished entry
  // stays however old it is. Each expired entry gives its kept-result place back to its client.
  std::erase_if(entries_, [&](const auto& entry) {
    const bool hasExpired = entry.second.operation.isFinished() &&
                            now - entry.second.finishedAt > options_.limits.resultLifetime;
    if (hasExpired) release(storedByClient_, entry.second.client);
    return hasExpired;
  });
}

platform::Result<void> MemoryOperationStore::submit(const std::string& id, std::string image,
                                                    const std::string& client) {
  {
    std::lock_guard lock(mutex_);
    // Expired results are dropped first, so that their places count as free in the judgements
    // below.
    dropExpired();
    // Each client holds only its share of the queue, in number and in bytes, and of the results,
    // which are kept until they expire (client_share.h).
    const auto holding = unfinishedByClient_.find(client);
    const Holding held = holding == unfinishedByClient_.end() ? Holding{} : holding->second;
    // holders is the map's size whether or not this client is in it; judgeShare adds one itself
    // when the client is a newcomer.
    const std::size_t holders = unfinishedByClient_.size();
    // The image and result states ask for the default one place; the byte state asks for the
    // image's size.
    const ShareState queued{options_.limits.maxQueued, unfinishedCount(), holders, held.images};
    const ShareState queuedBytes{options_.limits.maxQueuedBytes, queuedBytes_, holders, held.bytes,
                                 image.size()};
    const ShareState kept{options_.maxStoredResults, entries_.size(), storedByClient_.size(),
                          countOf(storedByClient_, client)};
    for (const auto& [state, places] :
         {std::pair{queued, kQueuedImages}, {queuedBytes, kQueuedBytes}, {kept, kKeptResults}}) {
      ShareVerdict verdict = judgeShare(state);
      // Without shared limits only a full store refuses, and every share verdict counts as
      // accepted.
      if (!options_.limits.isShared && verdict != ShareVerdict::full)
        verdict = ShareVerdict::accepted;
      if (verdict == ShareVerdict::full) {
        // Every refusal returns before any map or count is changed, so a refused submit leaves no
        // trace.
        return platform::fail(kStoreErrorDomain, kStoreQueueFull, places.whenFull);
      }
      if (verdict != ShareVerdict::accepted) {
        return platform::fail(kStoreErrorDomain, kStoreQueueFull,
                              shareRefusalMessage(verdict, state, places));
      }
    }
    Holding& holds = unfinishedByClient_[client];
    ++holds.images;
    holds.bytes += image.size();
    // The result place is counted from submission and is released only when the entry expires.
    ++storedByClient_[client];
    Entry& entry = entries_[id];
    entry.operation.created = entry.operation.lastUpdated = std::chrono::system_clock::now();
    entry.imageBytes = image.size();
    entry.image = std::move(image);
    entry.client = client;
    queuedBytes_ += entry.imageBytes;
    auto& waiting = waitingByClient_[client];
    // A client joins the line of turns only when it had nothing waiting; a client already waiting
    // keeps its place.
    if (waiting.empty()) turns_.push_back(client);
    waiting.push_back(id);
    ++waitingCount_;
  }
  // The notify comes after the lock is released, so the woken claimer does not block on it at
  // once.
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
  // Waits at most `wait` for a client with a turn; on timeout nothing is claimed.
  if (!queued_.wait_for(lock, wait, [&] { return !turns_.empty(); })) return std::nullopt;
  // The client whose turn it is gives its oldest image, and waits for its next turn behind the
  // others.
  const std::string client = std::move(turns_.front());
  turns_.pop_front();
  const auto waiting = waitingByClient_.find(client);
  if (waiting == waitingByClient_.end()) return std::nullopt;
  ClaimedImage claimed;
  claimed.operationId = claimed.entryId = std::move(waiting->second.front());
  waiting->second.pop_front();
  --waitingCount_;
  // A client with more images waiting goes to the back of the line: with A holding two images and
  // B one, the claims go A, B, A.
  if (waiting->second.empty()) {
    waitingByClient_.erase(waiting);
  } else {
    turns_.push_back(client);
  }
  // Only finished operations make room or expire, but a vanished one must not stop the reader.
  const auto found = entries_.find(claimed.operationId);
  if (found == entries_.end()) return std::nullopt;
  Entry& entry = found->second;
  entry.operation.status = OperationStatus::running;
  entry.operation.lastUpdated = std::chrono::system_clock::now();
  // The image leaves the entry here, but imageBytes keeps counting it in the queue's bytes until
  // finish.
  claimed.image = std::move(entry.image);
  // A moved-from string's contents are unspecified; clear makes sure it is empty.
  entry.image.clear();
  ++claimedCount_;
  return claimed;
}

platform::Result<void> MemoryOperationStore::finish(const ClaimedImage& claimed,
                                                    OperationStatus status, std::string outcome) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(claimed.operationId);
  // An operation that is gone, expired for example, is finished without an error.
  if (it == entries_.end()) return {};
  Operation& operation = it->second.operation;
  // Only the first finish of an operation releases its claimed count and its bytes. A later finish
  // only overwrites the status and the outcome.
  if (!operation.isFinished()) {
    --claimedCount_;
    const std::size_t bytes = std::exchange(it->second.imageBytes, 0);
    queuedBytes_ -= bytes;
    if (const auto holding = unfinishedByClient_.find(it->second.client);
        holding != unfinishedByClient_.end()) {
      // At most what the client holds is subtracted, so its byte count cannot wrap below zero.
      holding->second.bytes -= std::min(bytes, holding->second.bytes);
      if (--holding->second.images == 0) unfinishedByClient_.erase(holding);
    }
  }
  operation.status = status;
  operation.outcome = std::move(outcome);
  operation.lastUpdated = std::chrono::system_clock::now();
  // The expiry clock starts at each finish, so a later finish restarts the result's lifetime.
  it->second.finishedAt = options_.clock();
  return {};
}

platform::Result<std::size_t> MemoryOperationStore::unfinished() {
  std::lock_guard lock(mutex_);
  return unfinishedCount();
}

platform::Result<void> MemoryOperationStore::checkReady() {
  std::lock_guard lock(mutex_);
  // Readiness looks only at the two queue limits; shares and kept results play no part in it.
  if (unfinishedCount() >= options_.limits.maxQueued ||
      queuedBytes_ >= options_.limits.maxQueuedBytes) {
    return platform::fail(kStoreErrorDomain, kStoreQueueFull, "The queue of images is full.");
  }
  return {};
}

}  // namespace lumeno::reader
