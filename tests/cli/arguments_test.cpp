/*
 * Checks how Arguments takes flags, values and bounded integers out of a word list. It also checks
 * that positional() returns what is left and refuses any leftover option. Each take call removes
 * what it matched, so positional() belongs after all of them.
 */
#include "cli/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumeno::cli {
namespace {

using Words = std::vector<std::string>;

TEST(ArgumentsTest, FlagsAndValuesAreTakenOutByName) {
  Arguments args({"pages", "--verbose", "--seed", "7", "--language=French", "Openers"});
  EXPECT_TRUE(args.takeFlag("--verbose"));
  EXPECT_FALSE(args.takeFlag("--verbose")) << "taken once";
  EXPECT_EQ(args.takeInteger("--seed", 0, 100), 7);
  // A value may be given as --name=value or as the next word.
  EXPECT_EQ(args.takeValue("--language"), "French");
  EXPECT_EQ(args.takeValue("--input"), std::nullopt);
  EXPECT_EQ(args.positional(), (Words{"pages", "Openers"}));
}

TEST(ArgumentsTest, ValuesMayBeEmptyOrLookLikeOptions) {
  Arguments args({"--input=", "--host-text", "--verbose"});
  EXPECT_EQ(args.takeValue("--input"), "");
  // The word after an option is its value even when it starts with dashes, so --verbose is
  // consumed here and no flag remains.
  EXPECT_EQ(args.takeValue("--host-text"), "--verbose");
  EXPECT_FALSE(args.takeFlag("--verbose"));
}

TEST(ArgumentsTest, DoubleDashEndsTheOptions) {
  // After a bare -- every word is positional, including words shaped like options.
  Arguments args({"write", "--", "--verbose", "-int"});
  EXPECT_FALSE(args.takeFlag("--verbose"));
  EXPECT_EQ(args.takeValue("--verbose"), std::nullopt);
  EXPECT_EQ(args.positional(), (Words{"write", "--verbose", "-int"}));
}

TEST(ArgumentsTest, BadWordsAreUsageErrors) {
  struct Case {
    const char* name;
    Words words;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"value missing", {"--seed"}, "--seed needs a value."},
      {"not a number",
       {"--seed", "seven"},
       "--seed takes a whole number from 0 to 10, not \"seven\"."},
      {"trailing junk", {"--seed=7x"}, "--seed takes a whole number from 0 to 10, not \"7x\"."},
      {"below the range",
       {"--seed", "-1"},
       "--seed takes a whole number from 0 to 10, not \"-1\"."},
      {"above the range",
       {"--seed", "11"},
       "--seed takes a whole number from 0 to 10, not \"11\"."},
      {"too large for any number",
       {"--seed", "99999999999999999999"},
       "--seed takes a whole number from 0 to 10, not \"99999999999999999999\"."},
  };
  // The range is inclusive: with 0 to 10, -1 and 11 both fail. A number too large for the integer
  // type fails with the same message rather than wrapping.
  for (const auto& c : cases) {
    Arguments args(c.words);
    try {
      args.takeInteger("--seed", 0, 10);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.name;
    }
  }
}

TEST(ArgumentsTest, UnknownOptionIsAUsageError) {
  Arguments args({"Openers", "--colour", "red"});
  // An option that no call took stays in the list and makes positional() throw.
  EXPECT_THROW(args.positional(), UsageError);
  Arguments dashes({"-", "-x", "--"});
  EXPECT_EQ(dashes.positional(), (Words{"-", "-x"})) << "single dashes are words";
}

}  // namespace
}  // namespace lumeno::cli
