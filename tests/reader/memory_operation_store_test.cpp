#include "reader/memory_operation_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/taking_turns.h"

namespace lumeno::reader {
namespace {

using namespace std::chrono_literals;

MemoryOperationStore::Options limitedTo(std::size_t maxQueued) {
  MemoryOperationStore::Options options;
  options.limits.maxQueued = maxQueued;
  return options;
}

// Claims the next image and finishes it.
void readNext(MemoryOperationStore& store) {
  auto claimed = store.claim(0ms);
  ASSERT_TRUE(claimed && *claimed);
  ASSERT_TRUE(store.finish(**claimed, OperationStatus::succeeded, "{}"));
}

TEST(MemoryOperationStoreTest, AClientWhoseImagesWereAllReadHoldsNothing) {
  MemoryOperationStore store(limitedTo(4));
  ASSERT_TRUE(store.submit("a-1", "image", "203.0.113.1"));
  readNext(store);
  // Alone, the second client may hold half of the queue: two images. Were the first still
  // counted, its share would be 4 / 3, one image.
  ASSERT_TRUE(store.submit("b-1", "image", "203.0.113.2"));
  EXPECT_TRUE(store.submit("b-2", "image", "203.0.113.2"));
  EXPECT_FALSE(store.submit("b-3", "image", "203.0.113.2"));
}

// Switched off (to measure what the shares cost), one client may fill the queue alone.
TEST(MemoryOperationStoreTest, WithoutSharesOnlyTheWholeQueueIsBounded) {
  MemoryOperationStore::Options options = limitedTo(4);
  options.limits.isShared = false;
  MemoryOperationStore store(options);
  for (const char* id : {"a-1", "a-2", "a-3", "a-4"})
    EXPECT_TRUE(store.submit(id, "image", "203.0.113.1")) << id;
  const auto refused = store.submit("b-1", "image", "203.0.113.2");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, kStoreQueueFull);
}

// Clients take turns, one image each: a client that uploads one image waits for at most one of
// every client that waits before it, however many those have waiting.
TEST(MemoryOperationStoreTest, ClientsTakeTurns) {
  MemoryOperationStore store(limitedTo(64));
  const TakingTurns turns = takingTurns();
  for (const auto& [id, client] : turns.uploads)
    ASSERT_TRUE(store.submit(id, "image", client)) << id;
  std::vector<std::string> order;
  while (auto claimed = store.claim(0ms)) {
    if (!*claimed) break;
    order.push_back((*claimed)->operationId);
    ASSERT_TRUE(store.finish(**claimed, OperationStatus::succeeded, "{}"));
  }
  EXPECT_EQ(order, turns.readOrder);
}

// A reader that came back after another took its image over finishes it a second time.
TEST(MemoryOperationStoreTest, AnImageFinishedTwiceIsFinishedOnce) {
  MemoryOperationStore store(limitedTo(4));
  ASSERT_TRUE(store.submit("a-1", "image", "203.0.113.1"));
  ASSERT_TRUE(store.submit("a-2", "image", "203.0.113.1"));
  auto claimed = store.claim(0ms);
  ASSERT_TRUE(claimed && *claimed);
  ASSERT_TRUE(store.finish(**claimed, OperationStatus::succeeded, "{}"));
  ASSERT_TRUE(store.finish(**claimed, OperationStatus::failed, "{}"));
  EXPECT_EQ(store.unfinished().value(), 1u);
  readNext(store);
  EXPECT_EQ(store.unfinished().value(), 0u);
  EXPECT_TRUE(store.checkReady());
}

}  // namespace
}  // namespace lumeno::reader
