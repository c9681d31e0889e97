/*
 * Tracks one body's share of a budget that all claims hold through a shared atomic counter. A
 * mutex orders the claim's own changes, and a compare-and-swap loop adds to the counter without a
 * lock across claims.
 */
#include "net/http_body_budget.h"

namespace lumeno::net::detail {

bool BodyClaim::claimUpTo(std::size_t total) {
  std::lock_guard lock(mutex_);
  if (isRevoked_) return false;
  if (total <= bytes_) return true;
  const std::size_t more = total - bytes_;
  std::size_t claimed = claimed_->load();
  do {
    // Checked as more > budget - claimed, so the sum is never formed and cannot wrap: with budget
    // 100, claimed 90 and more 20, the claim fails.
    if (claimed > budget_ || more > budget_ - claimed) return false;
  } while (!claimed_->compare_exchange_weak(claimed, claimed + more));
  bytes_ = total;
  return true;
}

void BodyClaim::release() {
  std::lock_guard lock(mutex_);
  *claimed_ -= std::exchange(bytes_, 0);
}

void BodyClaim::revoke() {
  std::lock_guard lock(mutex_);
  *claimed_ -= std::exchange(bytes_, 0);
  isRevoked_ = true;
}

bool BodyClaim::isRevoked() const {
  std::lock_guard lock(mutex_);
  return isRevoked_;
}

std::size_t BodyClaim::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

}  // namespace lumeno::net::detail
