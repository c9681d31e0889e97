/*
 * Runs posted calls first in first out on a fixed set of worker threads, with a bound on how many
 * may wait. post queues a call under the mutex and wakes one worker, which runs it outside the
 * lock; the destructor sets isStopping_ and wakes every worker.
 */
#include "reader/store_calls.h"

#include <algorithm>
#include <exception>

namespace lumeno::reader {

StoreCalls::StoreCalls(int threads, std::size_t maxWaiting) : maxWaiting_(maxWaiting) {
  // A count of zero or less still starts one worker.
  for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { work(); });
}

StoreCalls::~StoreCalls() {
  {
    std::lock_guard lock(mutex_);
    isStopping_ = true;
  }
  waiting_.notify_all();
  for (auto& thread : threads_) thread.join();
}

bool StoreCalls::post(std::function<void()> call) {
  {
    std::lock_guard lock(mutex_);
    if (isStopping_ || calls_.size() >= maxWaiting_) return false;
    calls_.push_back(std::move(call));
  }
  waiting_.notify_one();
  return true;
}

void StoreCalls::work() {
  while (true) {
    std::function<void()> call;
    {
      std::unique_lock lock(mutex_);
      waiting_.wait(lock, [&] { return isStopping_ || !calls_.empty(); });
      // Past the wait, an empty queue means stopping, so queued calls still run before the threads
      // end.
      if (calls_.empty()) return;
      call = std::move(calls_.front());
      calls_.pop_front();
    }
    try {
      call();
    } catch (const std::exception&) {
      // A call answers its request itself; one that throws must not end the thread.
    }
  }
}

}  // namespace lumeno::reader
