/*
 * Checks exampleBlock. A scripted random source supplies the draws and records each draw's range
 * to show how rows are picked; seeded sources check that picks are distinct.
 */
#include "catalogue/example_block.h"

#include <gtest/gtest.h>

#include <vector>

#include "fakes/scripted_random.h"

namespace lumeno::catalogue {
namespace {

const std::string kHeader(kExampleHeader);

// Each range is the number of rows not yet taken, with at most 5 picks. In the first case 2 of 3
// takes "c", then 0 of 2 takes "a" from a,b, then 0 of 1 takes "b". This gives ranges 3,2,1.
TEST(ExampleBlockTest, ShortListsGiveAllRowsInDrawOrder) {
  struct Case {
    std::vector<std::string> rows;
    std::initializer_list<std::uint64_t> draws;
    std::vector<std::uint64_t> ranges;
    std::string block;
  };
  const Case cases[] = {
      {{"a", "b", "c"}, {2, 0, 0}, {3, 2, 1}, kHeader + "\"c\",\n\"a\",\n\"b\"\n\n"},
      {{"one"}, {0}, {1}, kHeader + "\"one\"\n\n"},
      {{"1", "2", "3", "4", "5"},
       {4, 3, 2, 1, 0},
       {5, 4, 3, 2, 1},
       kHeader + "\"5\",\n\"4\",\n\"3\",\n\"2\",\n\"1\"\n\n"},
      {{"1", "2", "3", "4", "5", "6", "7"},
       {1, 1, 1, 1, 1},
       {7, 6, 5, 4, 3},
       kHeader + "\"2\",\n\"3\",\n\"4\",\n\"5\",\n\"6\"\n\n"},
      {{}, {}, {}, ""},
  };
  // The last case has no rows, so there are no draws and the block is empty, without even the
  // header.
  for (const auto& c : cases) {
    fakes::ScriptedRandom random(c.draws);
    EXPECT_EQ(exampleBlock(c.rows, 5, random), c.block);
    EXPECT_EQ(random.ranges(), c.ranges);
  }
}

TEST(ExampleBlockTest, RowsKeepQuotesAndPercentSignsAsWritten) {
  const std::vector<std::string> rows = {"50% off \"me\" %@ %d"};
  // One row needs one draw of 0.
  fakes::ScriptedRandom random{0};
  EXPECT_EQ(exampleBlock(rows, 5, random), kHeader + "\"50% off \"me\" %@ %d\"\n\n");
}

TEST(ExampleBlockTest, SeededDrawsAreDistinctRows) {
  std::vector<std::string> rows;
  for (int i = 0; i < 12; ++i) rows.push_back("row" + std::to_string(i));
  // For 50 seeds over 12 rows, exactly 5 rows appear; the search from at + 1 shows none appears
  // twice.
  for (std::uint64_t seed = 0; seed < 50; ++seed) {
    platform::SeededRandom random(seed);
    const auto block = exampleBlock(rows, 5, random);
    int found = 0;
    for (const auto& row : rows) {
      const auto quoted = "\"" + row + "\"";
      const auto at = block.find(quoted);
      if (at == std::string::npos) continue;
      ++found;
      EXPECT_EQ(block.find(quoted, at + 1), std::string::npos) << row << " twice";
    }
    EXPECT_EQ(found, 5) << block;
  }
}

}  // namespace
}  // namespace lumeno::catalogue
