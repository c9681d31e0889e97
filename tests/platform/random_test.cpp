#include "platform/random.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <vector>

namespace lumeno::platform {
namespace {

TEST(RandomTest, SeededSourceRepeatsItsDraws) {
  SeededRandom a(7), b(7);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.uniform(1000), b.uniform(1000));
}

TEST(RandomTest, DrawsStayInRangeAndCoverIt) {
  SeededRandom random(1);
  std::vector<int> seen(10);
  for (int i = 0; i < 10'000; ++i) {
    auto value = random.uniform(10);
    ASSERT_LT(value, 10u);
    ++seen[value];
  }
  // Each bucket expects 1000; a fair source stays well inside these bounds.
  for (int count : seen) {
    EXPECT_GT(count, 850);
    EXPECT_LT(count, 1150);
  }
  EXPECT_EQ(random.uniform(0), 0u);
  EXPECT_EQ(random.uniform(1), 0u);
}

TEST(RandomTest, UuidsAreVersionFourAndDistinct) {
  const std::regex shape("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    auto uuid = randomUuid();
    EXPECT_TRUE(std::regex_match(uuid, shape)) << uuid;
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
}  // namespace lumeno::platform
