/*
 * Runs the loop's tasks from one shared LoopState: a deque of tasks ready now and a map of delayed
 * tasks ordered by deadline and then posting sequence, both guarded by one mutex and signalled by
 * one condition variable. Every run method drains through runOneReadyTask, which moves due delayed
 * tasks into the ready queue and then runs one task outside the lock. TaskPoster and ExternalWork
 * hold only weak references to the state, so posting or dropping a token after the loop is gone
 * does nothing. In virtual time the clock is a stored value that the run methods move to the next
 * deadline when nothing is ready and no ExternalWork token lives.
 */
#include "platform/run_loop.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

namespace lumeno::platform {

namespace detail {

struct LoopState {
  struct Delayed {
    Task task;
    std::shared_ptr<bool> done;  // cancelled, or already run
  };

  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Task> ready;
  // Keyed by (deadline, posting sequence) so equal deadlines keep their posting order.
  std::map<std::pair<TimePoint, std::uint64_t>, Delayed> delayed;
  // Taken and incremented by each postDelayed as the second half of its key, so no two delayed
  // keys are equal.
  std::uint64_t sequence = 0;
  // Count of live ExternalWork tokens; while it is above zero, a virtual loop blocks on the
  // condition variable instead of jumping its clock.
  int externalWork = 0;
  bool stopped = false;
  bool isVirtual = false;
  // Read only when isVirtual is set; it starts at the clock's epoch.
  TimePoint virtualNow{};

  TimePoint now() const { return isVirtual ? virtualNow : std::chrono::steady_clock::now(); }
};

}  // namespace detail

namespace {
// The innermost loop of this thread; each constructor pushes itself here and keeps the one before
// in previous_.
thread_local RunLoop* currentLoop = nullptr;
}

TaskHandle& TaskHandle::operator=(TaskHandle&& other) noexcept {
  if (this != &other) {
    // The task this handle was watching is cancelled before the handle takes another's flag.
    cancel();
    cancelled_ = std::move(other.cancelled_);
  }
  return *this;
}

TaskHandle::~TaskHandle() { cancel(); }

// The flag is only touched on the loop's own thread, like the handle itself.
void TaskHandle::cancel() {
  // Setting the shared flag is what stops the task: runOneReadyTask reads it when the task falls
  // due and again just before running it.
  if (cancelled_) *cancelled_ = true;
  cancelled_.reset();
}

// Drops this handle's reference without setting the flag, so the task still runs, and isPending
// then returns false.
void TaskHandle::detach() { cancelled_.reset(); }

bool TaskHandle::isPending() const { return cancelled_ && !*cancelled_; }

void TaskPoster::post(Task task) const {
  // When the loop is gone the lock fails and the task is destroyed without running.
  if (auto state = state_.lock()) {
    {
      std::lock_guard lock(state->mutex);
      state->ready.push_back(std::move(task));
    }
    state->wake.notify_all();
  }
}

RunLoop::RunLoop(Time time) : state_(std::make_shared<detail::LoopState>()), previous_(currentLoop) {
  state_->isVirtual = time == Time::virtualTime;
  currentLoop = this;
}

RunLoop::~RunLoop() {
  if (currentLoop == this) currentLoop = previous_;
  // Tasks may own objects whose destructors post; clear outside the lock.
  std::deque<Task> ready;
  decltype(state_->delayed) delayed;
  {
    std::lock_guard lock(state_->mutex);
    ready.swap(state_->ready);
    delayed.swap(state_->delayed);
  }
}

RunLoop* RunLoop::current() { return currentLoop; }

void RunLoop::post(Task task) { poster().post(std::move(task)); }

void RunLoop::postFromAnyThread(Task task) { poster().post(std::move(task)); }

TaskPoster RunLoop::poster() const { return TaskPoster(state_); }

TaskHandle RunLoop::postDelayed(Duration delay, Task task) {
  auto done = std::make_shared<bool>(false);
  {
    std::lock_guard lock(state_->mutex);
    // A negative delay counts as zero. Two posts with the same deadline get sequence numbers such
    // as 5 and 6 and run in that order.
    auto key = std::make_pair(state_->now() + std::max(delay, Duration::zero()), state_->sequence++);
    state_->delayed.emplace(key, detail::LoopState::Delayed{std::move(task), done});
  }
  state_->wake.notify_all();
  // The handle shares the flag with the queued task, so discarding it cancels the task at once.
  return TaskHandle(done);
}

TimePoint RunLoop::now() const {
  std::lock_guard lock(state_->mutex);
  return state_->now();
}

bool RunLoop::isVirtual() const { return state_->isVirtual; }

// Moves due delayed tasks to the ready queue (skipping cancelled ones), then runs the first ready
// task. Returns false when nothing was ready.
bool RunLoop::runOneReadyTask() {
  Task task;
  {
    std::lock_guard lock(state_->mutex);
    auto now = state_->now();
    while (!state_->delayed.empty() && state_->delayed.begin()->first.first <= now) {
      auto node = state_->delayed.extract(state_->delayed.begin());
      auto& entry = node.mapped();
      // Cancelled before it fell due: the extracted node and its task are destroyed here.
      if (*entry.done) continue;
      // A task ahead of it in the ready queue may still cancel it, so the flag is read on running.
      state_->ready.push_back([done = std::move(entry.done), task = std::move(entry.task)]() mutable {
        // Marking it done before running makes isPending false during and after the call, and a
        // later cancel has no effect.
        if (*done) return;
        *done = true;
        task();
      });
    }
    if (state_->ready.empty()) return false;
    task = std::move(state_->ready.front());
    state_->ready.pop_front();
  }
  // Run outside the lock so the task can post, or read now(), without deadlocking.
  task();
  return true;
}

void RunLoop::runUntilIdle() {
  while (runOneReadyTask()) {
  }
}

bool RunLoop::runUntil(const std::function<bool()>& done, Duration timeout) {
  // Already true: returns before running any task.
  if (done()) return true;
  const TimePoint deadline = now() + timeout;
  // A virtual loop waiting on outside threads still gives up after this much real time.
  const auto wallDeadline = std::chrono::steady_clock::now() + std::max<Duration>(timeout, std::chrono::seconds(60));
  state_->stopped = false;
  while (true) {
    while (runOneReadyTask()) {
      if (done()) return true;
    }
    std::unique_lock lock(state_->mutex);
    // stop() ends the wait and the result is whatever `done` says now.
    if (state_->stopped) return done();
    auto now = state_->now();
    // A task was posted between the drain and taking the lock.
    if (!state_->ready.empty()) continue;
    TimePoint next = state_->delayed.empty() ? TimePoint::max() : state_->delayed.begin()->first.first;
    if (state_->isVirtual) {
      if (state_->externalWork > 0) {
        if (std::chrono::steady_clock::now() >= wallDeadline) return false;
        // Woken by a post or by a token's release, both of which notify.
        state_->wake.wait_until(lock, wallDeadline);
        continue;
      }
      // The next task lies beyond the timeout. With the clock at 0, a timeout of 10 s and the next
      // task at 15 s, the clock is set to 10 s and the call fails.
      if (next > deadline) {
        state_->virtualNow = std::max(now, deadline);
        return false;
      }
      state_->virtualNow = std::max(now, next);
    } else {
      if (now >= deadline) return false;
      // Wakes on a post, a stop, the next deadline or the timeout, whichever comes first.
      state_->wake.wait_until(lock, std::min(next, deadline));
    }
  }
}

void RunLoop::run() {
  {
    std::lock_guard lock(state_->mutex);
    // Clears a stop() made before this call, so only a stop during the run ends it.
    state_->stopped = false;
  }
  while (true) {
    runUntilIdle();
    std::unique_lock lock(state_->mutex);
    if (state_->stopped) return;
    if (!state_->ready.empty()) continue;
    TimePoint next = state_->delayed.empty() ? TimePoint::max() : state_->delayed.begin()->first.first;
    if (state_->isVirtual) {
      // With nothing delayed, jumping the clock would leave no task to run, so the loop sleeps
      // until a post instead.
      if (state_->externalWork > 0 || next == TimePoint::max()) {
        state_->wake.wait(lock);
      } else {
        state_->virtualNow = std::max(state_->virtualNow, next);
      }
    } else if (next == TimePoint::max()) {
      state_->wake.wait(lock);
    } else {
      state_->wake.wait_until(lock, next);
    }
  }
}

void RunLoop::stop() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopped = true;
  }
  state_->wake.notify_all();
}

void RunLoop::advanceBy(Duration delta) {
  // Clock at 0, advanceBy(10 s), tasks at 3 s and 7 s: the clock steps to 3 s and runs that task,
  // then to 7 s, then ends at 10 s.
  const TimePoint target = now() + delta;
  while (true) {
    runUntilIdle();
    std::lock_guard lock(state_->mutex);
    if (!state_->delayed.empty() && state_->delayed.begin()->first.first <= target) {
      // The clock steps to each deadline in turn, so a task sees now() equal to its own deadline,
      // and tasks it posts inside the window run too.
      state_->virtualNow = std::max(state_->virtualNow, state_->delayed.begin()->first.first);
      continue;
    }
    state_->virtualNow = target;
    break;
  }
  runUntilIdle();
}

RunLoop::ExternalWork::ExternalWork(std::weak_ptr<detail::LoopState> state) : state_(std::move(state)) {
  if (auto s = state_.lock()) {
    std::lock_guard lock(s->mutex);
    ++s->externalWork;
  }
}

RunLoop::ExternalWork::ExternalWork(ExternalWork&& other) noexcept : state_(std::move(other.state_)) {
  // The moved-from token holds nothing, so its destructor does not decrement the count a second
  // time.
  other.state_.reset();
}

RunLoop::ExternalWork& RunLoop::ExternalWork::operator=(ExternalWork&& other) noexcept {
  if (this != &other) {
    // The token this one held is moved into a temporary whose destructor releases its count.
    ExternalWork old(std::move(*this));
    state_ = std::move(other.state_);
    other.state_.reset();
  }
  return *this;
}

RunLoop::ExternalWork::~ExternalWork() {
  if (auto s = state_.lock()) {
    {
      std::lock_guard lock(s->mutex);
      --s->externalWork;
    }
    // Wakes a virtual loop waiting on outside work so it checks again whether it may jump its
    // clock.
    s->wake.notify_all();
  }
}

RunLoop::ExternalWork RunLoop::beginExternalWork() { return ExternalWork(state_); }

}  // namespace lumeno::platform
