/*
 * Tests personaPart, which draws from 10 and either returns ". " or draws again from 10 to name
 * one of kComedians. Also checks that the comedian list holds ten distinct, non-empty names.
 */
#include "prompt/persona.h"

#include <gtest/gtest.h>

#include <set>

#include "fakes/scripted_random.h"

namespace lumeno::prompt {
namespace {

TEST(PersonaTest, HalfTheDrawsNameAComedian) {
  struct Case {
    std::initializer_list<std::uint64_t> draws;
    std::vector<std::uint64_t> ranges;
    std::string part;
  };
  const auto sentence = [](std::string_view name) {
    return " Pretend that you are " + std::string(name) +
           " but don't mention anything related to him. ";
  };
  // In these cases first draws of 5 and 9 give ". ", while 0, 4 and 2 lead to a second draw that
  // picks the index.
  const Case cases[] = {
      {{5}, {10}, ". "},
      {{9}, {10}, ". "},
      {{0, 0}, {10, 10}, sentence(kComedians[0])},
      {{4, 9}, {10, 10}, sentence(kComedians[9])},
      {{2, 3}, {10, 10}, sentence(kComedians[3])},
  };
  for (const auto& c : cases) {
    fakes::ScriptedRandom random(c.draws);
    EXPECT_EQ(personaPart(random), c.part);
    EXPECT_EQ(random.ranges(), c.ranges);
  }
}

TEST(PersonaTest, TenDistinctNames) {
  // A set drops duplicates, so a size of 10 means ten distinct names.
  std::set<std::string_view> names(kComedians.begin(), kComedians.end());
  EXPECT_EQ(names.size(), 10u);
  for (auto name : kComedians) EXPECT_FALSE(name.empty());
}

}  // namespace
}  // namespace lumeno::prompt
