#pragma once
// What the bodies of all requests being received or handled may hold together, so that parallel
// uploads cannot exhaust memory while slow ones hold only what they sent; and, when the budget is
// full, which body being received is the slowest, to make room for others.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace lumeno::net::detail {

// What one request's body holds of a shared budget: the bytes received so far, until the request
// is answered. Given back when released, revoked or dropped; claims may outlive the server.
// Thread-safe: another connection may revoke it.
class BodyClaim {
 public:
  BodyClaim(std::shared_ptr<std::atomic<std::size_t>> claimed, std::size_t budget)
      : claimed_(std::move(claimed)), budget_(budget) {}
  BodyClaim(const BodyClaim&) = delete;
  BodyClaim& operator=(const BodyClaim&) = delete;
  ~BodyClaim() { release(); }

  // Claims up to `total` bytes in all; false, claiming nothing more, when that would pass the
  // budget together with every other body's claim, or when the claim was revoked.
  bool claimUpTo(std::size_t total);
  void release();
  // Gives the bytes back at once and refuses any further claim: the body is being dropped.
  void revoke();
  bool isRevoked() const;
  std::size_t bytes() const;

 private:
  const std::shared_ptr<std::atomic<std::size_t>> claimed_;
  const std::size_t budget_;
  mutable std::mutex mutex_;
  std::size_t bytes_ = 0;
  bool isRevoked_ = false;
};

// The bodies being received, so that the slowest can make room when the budget is full. Each
// entry holds its body's claim and whatever the owner needs to drop it. Thread-safe.
template <class Owner>
class BodiesBeingReceived {
 public:
  using Clock = std::chrono::steady_clock;

  std::uint64_t add(std::weak_ptr<Owner> owner, std::shared_ptr<BodyClaim> claim) {
    std::lock_guard lock(mutex_);
    entries_.emplace(next_, Entry{std::move(owner), std::move(claim), Clock::now()});
    return next_++;
  }
  void remove(std::uint64_t entry) {
    std::lock_guard lock(mutex_);
    entries_.erase(entry);
  }
  // Takes out the body that has arrived slowest (bytes per second since it began), of those at
  // least `minimumAge` old other than `except`; its claim is revoked. None when there is none.
  std::shared_ptr<Owner> takeSlowest(std::uint64_t except, Clock::duration minimumAge) {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    auto slowest = entries_.end();
    double slowestRate = 0;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      const auto age = now - it->second.began;
      if (it->first == except || age < minimumAge) continue;
      const double rate = static_cast<double>(it->second.claim->bytes()) /
                          std::chrono::duration<double>(age).count();
      if (slowest == entries_.end() || rate < slowestRate) {
        slowest = it;
        slowestRate = rate;
      }
    }
    if (slowest == entries_.end()) return nullptr;
    slowest->second.claim->revoke();
    auto owner = slowest->second.owner.lock();
    entries_.erase(slowest);
    return owner;
  }

 private:
  struct Entry {
    std::weak_ptr<Owner> owner;
    std::shared_ptr<BodyClaim> claim;
    Clock::time_point began;
  };
  std::mutex mutex_;
  std::uint64_t next_ = 1;
  std::map<std::uint64_t, Entry> entries_;
};

}  // namespace lumeno::net::detail
