#pragma once
// The main-thread run loop: every state change of the keyboard runs as a task here.
//
// Tasks with equal deadlines run in posting order. A loop in virtual time never reads the wall
// clock: its time moves only when it has nothing ready to run (or when a test advances it), so a
// 30-second polling sequence runs in microseconds and always the same way.

#include <chrono>
#include <functional>
#include <memory>

namespace lumeno::platform {

using Duration = std::chrono::steady_clock::duration;
using TimePoint = std::chrono::steady_clock::time_point;
// Move-only, so a task can own what it hands back (a reply body, an ExternalWork token).
using Task = std::move_only_function<void()>;

namespace detail {
struct LoopState;
}

// Cancels its delayed task when destroyed (unless detached). Movable, not copyable.
class TaskHandle {
 public:
  TaskHandle() = default;
  TaskHandle(TaskHandle&&) noexcept = default;
  TaskHandle& operator=(TaskHandle&& other) noexcept;
  ~TaskHandle();

  void cancel();
  // Lets the task run even after this handle is gone.
  void detach();
  bool isPending() const;

 private:
  friend class RunLoop;
  explicit TaskHandle(std::shared_ptr<bool> cancelled) : cancelled_(std::move(cancelled)) {}
  std::shared_ptr<bool> cancelled_;  // shared with the queued task; true once cancelled or run
};

// A thread-safe way to reach a loop from worker threads. Posting to a loop that is gone drops the
// task without running it.
class TaskPoster {
 public:
  TaskPoster() = default;
  void post(Task task) const;
  bool isValid() const { return !state_.expired(); }

 private:
  friend class RunLoop;
  explicit TaskPoster(std::weak_ptr<detail::LoopState> state) : state_(std::move(state)) {}
  std::weak_ptr<detail::LoopState> state_;
};

class RunLoop {
 public:
  enum class Time { real, virtualTime };

  // Becomes the current loop of the constructing thread until destroyed.
  explicit RunLoop(Time time = Time::real);
  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // The innermost live loop of the calling thread, or nullptr.
  static RunLoop* current();

  void post(Task task);
  [[nodiscard]] TaskHandle postDelayed(Duration delay, Task task);
  // The only operation callable from any thread.
  void postFromAnyThread(Task task);
  TaskPoster poster() const;

  TimePoint now() const;
  bool isVirtual() const;

  // Runs every task that is ready now, including those they post, then returns.
  void runUntilIdle();
  // Runs until `done` holds (checked after every task) or `timeout` on this loop's clock passes.
  // In virtual time the clock jumps to the next delayed task whenever nothing is ready and no
  // outside work is awaited. Returns whether `done` held.
  bool runUntil(const std::function<bool()>& done, Duration timeout);
  // Runs until stop() is called.
  void run();
  void stop();
  // Virtual time only: runs everything due within `delta`, in deadline order, and moves the clock.
  void advanceBy(Duration delta);

  // While a token lives, a virtual-time loop waits for outside threads instead of jumping the clock:
  // take one before handing work to a worker that will post back, and let the posted task own it.
  class ExternalWork {
   public:
    ExternalWork() = default;
    ExternalWork(ExternalWork&&) noexcept;
    ExternalWork& operator=(ExternalWork&&) noexcept;
    ExternalWork(const ExternalWork&) = delete;
    ExternalWork& operator=(const ExternalWork&) = delete;
    ~ExternalWork();

   private:
    friend class RunLoop;
    explicit ExternalWork(std::weak_ptr<detail::LoopState> state);
    std::weak_ptr<detail::LoopState> state_;
  };
  ExternalWork beginExternalWork();

 private:
  bool runOneReadyTask();
  std::shared_ptr<detail::LoopState> state_;
  RunLoop* previous_;
};

}  // namespace lumeno::platform
