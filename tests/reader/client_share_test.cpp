#include "reader/client_share.h"

#include <gtest/gtest.h>

namespace lumeno::reader {
namespace {

TEST(ClientShareTest, AClientHoldsItsShareAndLeavesANewcomersShareFree) {
  struct Case {
    const char* name;
    ShareState state;
    ShareVerdict expected;
  };
  const Case cases[] = {
      {"an empty store", {8, 0, 0, 0}, ShareVerdict::accepted},
      {"a full store", {8, 8, 3, 0}, ShareVerdict::full},
      {"a store without places", {0, 0, 0, 0}, ShareVerdict::full},
      {"a newcomer takes the last place", {8, 7, 7, 0}, ShareVerdict::accepted},
      // Alone, a client takes half: 8 / (1 + 1).
      {"alone, under half", {8, 3, 1, 3}, ShareVerdict::accepted},
      {"alone, at half", {8, 4, 1, 4}, ShareVerdict::overShare},
      // Three clients: 12 / 4 = 3 each.
      {"one of three, under its share", {12, 6, 3, 2}, ShareVerdict::accepted},
      {"one of three, at its share", {12, 6, 3, 3}, ShareVerdict::overShare},
      {"over a share that shrank", {12, 9, 3, 6}, ShareVerdict::overShare},
      // Under its share, but one more would leave less than 3 free.
      {"the newcomers' room", {12, 9, 3, 2}, ShareVerdict::keptForNewcomers},
      {"just outside the newcomers' room", {12, 8, 3, 2}, ShareVerdict::accepted},
      // More clients than places: a share of one, and one place stays free.
      {"a share of one", {4, 2, 6, 1}, ShareVerdict::overShare},
      {"a newcomer among more clients than places", {4, 2, 6, 0}, ShareVerdict::accepted},
      // Bytes: an image asks for many places at once.
      {"alone, a big image", {48, 0, 0, 0, 20}, ShareVerdict::accepted},
      {"an image larger than what is free", {48, 40, 2, 0, 10}, ShareVerdict::full},
      // Beside one holder a newcomer's share is 48 / 3: a big image would leave the next newcomer
      // less than that.
      {"a newcomer's image within its share", {48, 20, 1, 0, 16}, ShareVerdict::accepted},
      {"a newcomer's image over its share", {48, 20, 1, 0, 17}, ShareVerdict::overNewcomerShare},
      {"a holder's bytes over its share", {48, 10, 2, 10, 7}, ShareVerdict::overShare},
      {"a holder's bytes that leave too little free",
       {48, 27, 2, 10, 6},
       ShareVerdict::keptForNewcomers},
  };
  for (const Case& c : cases) EXPECT_EQ(judgeShare(c.state), c.expected) << c.name;
}

TEST(ClientShareTest, ARefusalSaysWhatTheClientHolds) {
  EXPECT_EQ(shareRefusalMessage(ShareVerdict::overShare, {8, 4, 1, 4}, kQueuedImages),
            "This client has 4 images waiting to be read, its share of the queue while 1 client "
            "uses it; another is taken once one is read.");
  EXPECT_EQ(shareRefusalMessage(ShareVerdict::keptForNewcomers, {12, 9, 3, 1}, kKeptResults),
            "This client has 1 result kept for it, and the rest of the store of results is kept "
            "for clients that have nothing in it; more are taken as they expire.");
  EXPECT_EQ(shareRefusalMessage(ShareVerdict::overNewcomerShare,
                                {48 << 20, 20 << 20, 2, 0, 13 << 20}, kQueuedBytes),
            "This image needs 13.0 MiB of the queue's bytes, more than a new client's share "
            "(12.0 MiB) while 2 clients use it; more is taken as they are read.");
  EXPECT_EQ(shareRefusalMessage(ShareVerdict::overShare, {48 << 20, 30 << 20, 2, 15 << 20, 2},
                                kQueuedBytes),
            "This client has 15.0 MiB of images waiting to be read, its share of the queue's bytes "
            "while 2 clients use it; more is taken as they are read.");
}

}  // namespace
}  // namespace lumeno::reader
