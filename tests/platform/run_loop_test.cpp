/*
 * Tests RunLoop on a virtual clock, where advanceBy and runUntil move time without waiting, and on
 * the real clock with tasks from other threads. A delayed task returns a TaskHandle that cancels
 * it when destroyed unless detached, and tasks due together run in posting order.
 * beginExternalWork keeps a virtual loop from jumping ahead while another thread still owes it a
 * task. A TaskPoster outlives its loop but then drops what it is given, and RunLoop::current
 * tracks the innermost live loop.
 */
#include "platform/run_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lumeno::platform {
namespace {

using namespace std::chrono_literals;

TEST(RunLoopTest, PostedTasksRunInOrderWhenIdle) {
  RunLoop loop(RunLoop::Time::virtualTime);
  std::vector<int> order;
  loop.post([&] {
    order.push_back(1);
    // A task posted while another runs goes behind the tasks already queued, so 3 comes after 2.
    loop.post([&] { order.push_back(3); });
  });
  loop.post([&] { order.push_back(2); });
  EXPECT_TRUE(order.empty());
  loop.runUntilIdle();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(RunLoopTest, EqualDeadlinesRunInPostingOrder) {
  RunLoop loop(RunLoop::Time::virtualTime);
  std::string order;
  // The handles are kept because a destroyed handle would cancel its task.
  auto a = loop.postDelayed(100ms, [&] { order += "a"; });
  auto b = loop.postDelayed(50ms, [&] { order += "b"; });
  auto c = loop.postDelayed(100ms, [&] { order += "c"; });
  // At 99ms only b, due at 50ms, has run; at 100ms a and c, due together, run in the order they
  // were posted.
  loop.advanceBy(99ms);
  EXPECT_EQ(order, "b");
  loop.advanceBy(1ms);
  EXPECT_EQ(order, "bac");
}

TEST(RunLoopTest, PlainDelaysEachRun) {
  RunLoop loop(RunLoop::Time::virtualTime);
  int runs = 0;
  for (int i = 0; i < 3; ++i) {
    // Detached tasks run without a handle; they fall due at 500, 600 and 700ms, and the clock ends
    // at 1300ms.
    loop.postDelayed(500ms, [&] { ++runs; }).detach();
    loop.advanceBy(100ms);
  }
  loop.advanceBy(1s);
  EXPECT_EQ(runs, 3);
}

TEST(RunLoopTest, DestroyedHandleCancelsTask) {
  RunLoop loop(RunLoop::Time::virtualTime);
  bool ran = false;
  {
    auto handle = loop.postDelayed(10ms, [&] { ran = true; });
    EXPECT_TRUE(handle.isPending());
  }
  loop.advanceBy(1s);
  EXPECT_FALSE(ran);
}

// Both come due in one step; the one that runs first cancels the other.
TEST(RunLoopTest, TaskCancelledByATaskDueInTheSameStepDoesNotRun) {
  RunLoop loop(RunLoop::Time::virtualTime);
  bool laterRan = false;
  TaskHandle later;
  auto first = loop.postDelayed(10ms, [&] { later.cancel(); });
  later = loop.postDelayed(10ms, [&] { laterRan = true; });
  loop.advanceBy(10ms);
  EXPECT_FALSE(laterRan);
  // A task that has run is no longer pending.
  EXPECT_FALSE(first.isPending());
}

TEST(RunLoopTest, HandleIsNotPendingAfterItsTaskRan) {
  RunLoop loop(RunLoop::Time::virtualTime);
  auto handle = loop.postDelayed(10ms, [] {});
  loop.advanceBy(10ms);
  EXPECT_FALSE(handle.isPending());
}

// Polls an hour apart: a loop that waited on the wall clock would not finish before the test
// program's time-out.
TEST(RunLoopTest, RunUntilJumpsVirtualClockThroughDelays) {
  RunLoop loop(RunLoop::Time::virtualTime);
  const auto start = loop.now();
  int polls = 0;
  std::function<void()> poll = [&] {
    if (++polls < 22) loop.postDelayed(1h, poll).detach();
  };
  loop.post(poll);
  EXPECT_TRUE(loop.runUntil([&] { return polls == 22; }, 48h));
  // The first poll runs at once and the next 21 each wait an hour, so 21h pass, well inside the
  // 48h limit.
  EXPECT_EQ(loop.now() - start, 21h);
}

TEST(RunLoopTest, RunUntilTimesOutOnVirtualClock) {
  RunLoop loop(RunLoop::Time::virtualTime);
  const auto start = loop.now();
  bool late = false;
  auto handle = loop.postDelayed(10s, [&] { late = true; });
  EXPECT_FALSE(loop.runUntil([&] { return late; }, 5s));
  // When the time limit comes first, the clock stops at the limit, 5s, rather than at the task's
  // 10s.
  EXPECT_EQ(loop.now() - start, 5s);
  EXPECT_FALSE(late);
}

// The worker answers only once the loop runs and has nothing ready, so a loop that jumped to its
// next delay instead of waiting would time out first.
TEST(RunLoopTest, VirtualLoopWaitsForExternalWorkInsteadOfJumping) {
  RunLoop loop(RunLoop::Time::virtualTime);
  const auto start = loop.now();
  bool timedOut = false;
  bool answered = false;
  auto timeout = loop.postDelayed(5s, [&] { timedOut = true; });
  std::promise<void> loopRuns;
  loop.post([&] { loopRuns.set_value(); });
  // The worker holds the external-work token from before the loop runs, then moves it into the
  // task it posts, so the token lasts as long as that task.
  std::thread worker([&answered, isRunning = loopRuns.get_future(), poster = loop.poster(),
                      work = loop.beginExternalWork()]() mutable {
    isRunning.wait();
    poster.post([&answered, token = std::move(work)] { answered = true; });
  });
  EXPECT_TRUE(loop.runUntil([&] { return answered; }, 10s));
  worker.join();
  EXPECT_FALSE(timedOut);
  // No virtual time passed: the loop waited for the worker instead of jumping to the 5s timeout.
  EXPECT_EQ(loop.now(), start);
}

TEST(RunLoopTest, RealLoopRunsTasksPostedFromOtherThreads) {
  RunLoop loop;
  int value = 0;
  // postFromAnyThread hands the task across threads; the real-clock loop waits up to 5s of wall
  // time for it.
  std::thread worker([&] { loop.postFromAnyThread([&] { value = 42; }); });
  EXPECT_TRUE(loop.runUntil([&] { return value == 42; }, 5s));
  worker.join();
}

TEST(RunLoopTest, RunReturnsAfterStop) {
  RunLoop loop;
  int ran = 0;
  loop.postDelayed(10ms,
                   [&] {
                     ++ran;
                     loop.stop();
                   })
      .detach();
  loop.run();
  EXPECT_EQ(ran, 1);
}

// The task is destroyed at once (not kept for later) and never runs, not even on a new loop.
TEST(RunLoopTest, PosterToDeadLoopDropsTask) {
  TaskPoster poster;
  {
    RunLoop loop;
    poster = loop.poster();
    EXPECT_TRUE(poster.isValid());
  }
  EXPECT_FALSE(poster.isValid());
  bool ran = false;
  auto captured = std::make_shared<int>(0);
  poster.post([&ran, captured] { ran = true; });
  // Only the test still owns the shared int, so post destroyed the lambda and its copy of the
  // pointer at once.
  EXPECT_EQ(captured.use_count(), 1);
  RunLoop next;
  next.runUntilIdle();
  EXPECT_FALSE(ran);
}

TEST(RunLoopTest, CurrentIsInnermostLiveLoop) {
  EXPECT_EQ(RunLoop::current(), nullptr);
  RunLoop outer;
  EXPECT_EQ(RunLoop::current(), &outer);
  {
    RunLoop inner;
    EXPECT_EQ(RunLoop::current(), &inner);
  }
  // Destroying the inner loop makes the outer one current again.
  EXPECT_EQ(RunLoop::current(), &outer);
}

}  // namespace
}  // namespace lumeno::platform
