/*
 * Tests NotificationCenter. Observers register by name and get back a Subscription, and post calls
 * the matching observers before it returns, in the order they registered. A Subscription stops
 * delivery when it is cancelled or destroyed, and moving it carries the observation to the new
 * object.
 */
#include "platform/notification_center.h"

#include <gtest/gtest.h>

#include <string>

namespace lumeno::platform {
namespace {

TEST(NotificationCenterTest, DeliversSynchronouslyToObserversOfThatName) {
  NotificationCenter center;
  std::string seen;
  auto a = center.observe("ButtonClicked", [&] { seen += "a"; });
  auto b = center.observe("Other", [&] { seen += "b"; });
  auto c = center.observe("ButtonClicked", [&] { seen += "c"; });
  center.post("ButtonClicked");
  // Only the two ButtonClicked observers run, in the order they registered, before post returns.
  EXPECT_EQ(seen, "ac");
  center.post("ButtonClicked");
  EXPECT_EQ(seen, "acac");
}

TEST(NotificationCenterTest, DestroyedSubscriptionStopsDelivery) {
  NotificationCenter center;
  int count = 0;
  {
    auto sub = center.observe("x", [&] { ++count; });
    center.post("x");
  }
  center.post("x");
  EXPECT_EQ(count, 1);
}

TEST(NotificationCenterTest, ObserverMayCancelAnotherDuringDelivery) {
  NotificationCenter center;
  int second = 0;
  NotificationCenter::Subscription later;
  auto first = center.observe("x", [&] { later.cancel(); });
  later = center.observe("x", [&] { ++second; });
  center.post("x");
  // first runs before later and cancels it, so post must skip an observer cancelled during the
  // same delivery.
  EXPECT_EQ(second, 0);
  EXPECT_FALSE(later.isActive());
}

TEST(NotificationCenterTest, MovedSubscriptionKeepsObserving) {
  NotificationCenter center;
  int count = 0;
  NotificationCenter::Subscription kept;
  {
    auto sub = center.observe("x", [&] { ++count; });
    kept = std::move(sub);
  }
  center.post("x");
  EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace lumeno::platform
