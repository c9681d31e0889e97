/*
 * Tests the random sources. A seeded source must repeat its draws and stay fair in range, and the
 * process-wide source must resist having its state rebuilt from its outputs. randomUuid must give
 * distinct version-4 identifiers. The prediction helpers invert the 64-bit Mersenne Twister's
 * output tempering and apply its recurrence; they are first checked against the seeded source, so
 * a miss on the process source means something.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <limits>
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
    // With 10000 draws over 10 values, the count per bucket has a standard deviation of about 30,
    // so 850 to 1150 is five deviations either side.
    EXPECT_GT(count, 850);
    EXPECT_LT(count, 1150);
  }
  // uniform(n) draws from 0 up to n - 1; for 0 and 1 the only answer is 0.
  EXPECT_EQ(random.uniform(0), 0u);
  EXPECT_EQ(random.uniform(1), 0u);
}

// Rebuilds a 64-bit Mersenne Twister from 312 consecutive outputs and predicts the next: what an
// attacker does with the identifiers a server hands out.
std::uint64_t untemper(std::uint64_t y) {
  // Undoes the tempering shifts in reverse order. A shift of 43 or 37 moves bits past half the
  // word, so one xor restores it, while 17 and 29 need repeated substitution to recover every bit.
  y ^= y >> 43;
  y ^= (y << 37) & 0xFFF7EEE000000000ULL;
  std::uint64_t x = y;
  for (int i = 0; i < 4; ++i) x = y ^ ((x << 17) & 0x71D67FFFEDA60000ULL);
  y = x;
  for (int i = 0; i < 3; ++i) x = y ^ ((x >> 29) & 0x5555555555555555ULL);
  return x;
}

std::uint64_t predictNextOutput(Random& random) {
  constexpr std::uint64_t kAll = std::numeric_limits<std::uint64_t>::max();
  std::vector<std::uint64_t> state;
  for (int i = 0; i < 312; ++i) state.push_back(untemper(random.uniform(kAll)));
  // The recurrence joins the upper bits of word 0 with the lower bits of word 1, shifts, xors in
  // the twist constant when the low bit is set, and mixes in word 156; the result is then tempered
  // as the generator's output is.
  const std::uint64_t mixed = (state[0] & 0xFFFFFFFF80000000ULL) | (state[1] & 0x7FFFFFFFULL);
  std::uint64_t y = state[156] ^ (mixed >> 1) ^ ((mixed & 1) ? 0xB5026F5AA96619E9ULL : 0);
  y ^= (y >> 29) & 0x5555555555555555ULL;
  y ^= (y << 17) & 0x71D67FFFEDA60000ULL;
  y ^= (y << 37) & 0xFFF7EEE000000000ULL;
  return y ^ (y >> 43);
}

TEST(RandomTest, TheProcessSourceCannotBePredictedFromItsOutputs) {
  constexpr std::uint64_t kAll = std::numeric_limits<std::uint64_t>::max();
  SeededRandom seeded(12345);  // the attack works on a generator whose outputs reveal its state
  const std::uint64_t predicted = predictNextOutput(seeded);
  EXPECT_EQ(seeded.uniform(kAll), predicted);
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Each attempt reads 312 outputs and predicts the 313th; all three must miss.
    const std::uint64_t guess = predictNextOutput(processRandom());
    EXPECT_NE(processRandom().uniform(kAll), guess);
  }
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
