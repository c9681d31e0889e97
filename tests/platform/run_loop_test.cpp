#include "platform/run_loop.h"

#include <gtest/gtest.h>

#include <chrono>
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
  auto a = loop.postDelayed(100ms, [&] { order += "a"; });
  auto b = loop.postDelayed(50ms, [&] { order += "b"; });
  auto c = loop.postDelayed(100ms, [&] { order += "c"; });
  loop.advanceBy(99ms);
  EXPECT_EQ(order, "b");
  loop.advanceBy(1ms);
  EXPECT_EQ(order, "bac");
}

TEST(RunLoopTest, PlainDelaysEachRun) {
  RunLoop loop(RunLoop::Time::virtualTime);
  int runs = 0;
  for (int i = 0; i < 3; ++i) {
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

TEST(RunLoopTest, HandleIsNotPendingAfterItsTaskRan) {
  RunLoop loop(RunLoop::Time::virtualTime);
  auto handle = loop.postDelayed(10ms, [] {});
  loop.advanceBy(10ms);
  EXPECT_FALSE(handle.isPending());
}

TEST(RunLoopTest, RunUntilJumpsVirtualClockThroughDelays) {
  RunLoop loop(RunLoop::Time::virtualTime);
  const auto start = loop.now();
  int polls = 0;
  std::function<void()> poll = [&] {
    if (++polls < 22) loop.postDelayed(1500ms, poll).detach();
  };
  loop.post(poll);
  const auto wallStart = std::chrono::steady_clock::now();
  EXPECT_TRUE(loop.runUntil([&] { return polls == 22; }, 60s));
  EXPECT_EQ(loop.now() - start, 21 * 1500ms);
  EXPECT_LT(std::chrono::steady_clock::now() - wallStart, 1s);
}

TEST(RunLoopTest, RunUntilTimesOutOnVirtualClock) {
  RunLoop loop(RunLoop::Time::virtualTime);
  const auto start = loop.now();
  bool late = false;
  auto handle = loop.postDelayed(10s, [&] { late = true; });
  EXPECT_FALSE(loop.runUntil([&] { return late; }, 5s));
  EXPECT_EQ(loop.now() - start, 5s);
  EXPECT_FALSE(late);
}

TEST(RunLoopTest, VirtualLoopWaitsForExternalWorkInsteadOfJumping) {
  RunLoop loop(RunLoop::Time::virtualTime);
  const auto start = loop.now();
  bool timedOut = false;
  bool answered = false;
  auto timeout = loop.postDelayed(5s, [&] { timedOut = true; });
  std::thread worker([&answered, poster = loop.poster(), work = loop.beginExternalWork()]() mutable {
    std::this_thread::sleep_for(20ms);
    poster.post([&answered, token = std::move(work)] { answered = true; });
  });
  EXPECT_TRUE(loop.runUntil([&] { return answered; }, 10s));
  worker.join();
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(loop.now(), start);
}

TEST(RunLoopTest, RealLoopRunsTasksPostedFromOtherThreads) {
  RunLoop loop;
  int value = 0;
  std::thread worker([&] { loop.postFromAnyThread([&] { value = 42; }); });
  EXPECT_TRUE(loop.runUntil([&] { return value == 42; }, 5s));
  worker.join();
}

TEST(RunLoopTest, RunReturnsAfterStop) {
  RunLoop loop;
  int ran = 0;
  loop.postDelayed(10ms, [&] {
    ++ran;
    loop.stop();
  }).detach();
  loop.run();
  EXPECT_EQ(ran, 1);
}

TEST(RunLoopTest, PosterToDeadLoopDropsTask) {
  TaskPoster poster;
  {
    RunLoop loop;
    poster = loop.poster();
    EXPECT_TRUE(poster.isValid());
  }
  EXPECT_FALSE(poster.isValid());
  poster.post([] { FAIL() << "ran on a dead loop"; });
}

TEST(RunLoopTest, CurrentIsInnermostLiveLoop) {
  EXPECT_EQ(RunLoop::current(), nullptr);
  RunLoop outer;
  EXPECT_EQ(RunLoop::current(), &outer);
  {
    RunLoop inner;
    EXPECT_EQ(RunLoop::current(), &inner);
  }
  EXPECT_EQ(RunLoop::current(), &outer);
}

}  // namespace
}  // namespace lumeno::platform
