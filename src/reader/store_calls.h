#pragma once
// Threads of their own for the read service's calls to its operation store. A shared store is a
// network round trip away (and a restarting Redis can take seconds to answer), so its calls never
// run on the HTTP server's I/O thread, where they would hold up every other client.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lumeno::reader {

class StoreCalls {
 public:
  // `threads` run the calls in the order they came; at most `maxWaiting` wait for one.
  StoreCalls(int threads, std::size_t maxWaiting);
  // Runs what waits, then joins the threads.
  ~StoreCalls();
  StoreCalls(const StoreCalls&) = delete;
  StoreCalls& operator=(const StoreCalls&) = delete;

  // False, not running `call`, when `maxWaiting` calls wait already (the caller answers 503).
  bool post(std::function<void()> call);

 private:
  void work();

  const std::size_t maxWaiting_;
  std::mutex mutex_;
  std::condition_variable waiting_;
  std::deque<std::function<void()>> calls_;
  bool isStopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace lumeno::reader
