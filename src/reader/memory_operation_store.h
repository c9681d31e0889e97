#pragma once
// The operation store of a single read service: everything in this process's memory, lost with it.
// Memory stays bounded: at most `maxQueued` images, of at most `maxQueuedBytes` together, wait or
// are read, at most `maxStoredResults` operations are kept, each client holding only its share of
// each (client_share.h), and results expire after `resultLifetime`. A result that was accepted
// stays until it expires, whatever comes after it: when the store is full, new work is refused
// (429) rather than a result dropped before its owner polls it.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "reader/operation_store.h"

namespace lumeno::reader {

class MemoryOperationStore : public OperationStore {
 public:
  struct Options {
    OperationStoreLimits limits;
    // A result is a few KiB of JSON (tens for a long chat), and one reader makes a few hundred
    // of those in a result's lifetime: the cap is reached only by results of tiny images.
    std::size_t maxStoredResults = 4096;
    // The clock results expire by; tests pass one that moves only when told.
    std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;
  };

  explicit MemoryOperationStore(Options options);

  platform::Result<void> submit(const std::string& id, std::string image,
                                const std::string& client) override;
  platform::Result<std::optional<Operation>> find(const std::string& id) override;
  platform::Result<std::optional<ClaimedImage>> claim(std::chrono::milliseconds wait) override;
  platform::Result<void> finish(const ClaimedImage& claimed, OperationStatus status,
                                std::string outcome) override;
  platform::Result<std::size_t> unfinished() override;
  platform::Result<void> checkReady() override;

 private:
  struct Entry {
    Operation operation;
    std::string image;           // held only until it is claimed
    std::size_t imageBytes = 0;  // counted until the image is read
    std::string client;          // whose share it counts in until it is read
    std::chrono::steady_clock::time_point finishedAt;
  };

  // What one client has waiting or being read.
  struct Holding {
    std::size_t images = 0;
    std::size_t bytes = 0;
  };

  void dropExpired();  // under the lock
  std::size_t unfinishedCount() const { return waitingCount_ + claimedCount_; }

  Options options_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::map<std::string, Entry> entries_;
  // The ids waiting, by client, oldest first; the clients with some, in the order they are served.
  std::map<std::string, std::deque<std::string>> waitingByClient_;
  std::deque<std::string> turns_;
  std::size_t waitingCount_ = 0;
  std::size_t claimedCount_ = 0;
  std::size_t queuedBytes_ = 0;                        // of the images waiting or being read
  std::map<std::string, Holding> unfinishedByClient_;  // clients with images waiting or read
  std::map<std::string, std::size_t> storedByClient_;  // clients with operations kept
};

}  // namespace lumeno::reader
