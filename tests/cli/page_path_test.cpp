/*
 * Checks how page paths, a feature label followed by slash-separated page names, resolve into the
 * stack of catalogue pages from the feature root down to the chosen page. It also checks the usage
 * errors for a bad step and how repeated titles are numbered. Stacks are compared as a string of
 * bracketed titles, in which the root shows as "[]" because its title is empty.
 */
#include "cli/page_path.h"

#include <gtest/gtest.h>

#include "cli/arguments.h"

namespace lumeno::cli {
namespace {

using catalogue::ConditionalPageData;

// Brackets every title, so an empty title still shows and the depth of the stack can be read from
// the string.
std::string titles(const std::vector<ConditionalPageData>& stack) {
  std::string text;
  for (const auto& page : stack) text += "[" + page.title + "]";
  return text;
}

TEST(PagePathTest, ResolvesJourneysToTheMenuStack) {
  struct Case {
    std::string path;
    std::string titles;
    // nullopt where the last page has no input text at all; "" where it has one that is empty.
    std::optional<std::string> leafInput;
  };
  const Case cases[] = {
      {"Openers", "[]", std::nullopt},
      {"Openers/Game-based Openers/Word Crafting Game",
       "[][Game-based Openers][Word Crafting Game]", "Your & her name? (',' sep.)"},
      {"Openers/Craft a poem/Bio-based poem opener", "[][Craft a poem][Bio-based poem opener]", ""},
      {"Openers/Craft a poem/Bio-based poem opener#2", "[][Craft a poem][Bio-based poem opener]",
       "What does her bio say?"},
      {"Openers/Drop a Compliment/Naughty Bio-Based Openers#2",
       "[][Drop a Compliment][Naughty Bio-Based Openers]", "What does her bio say?"},
      {"Reply/Random Answer", "[][Random Answer]", ""},
      {"Improve/Check Grammar", "[][Check Grammar]", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto stack = resolvePagePath(c.path);
    EXPECT_EQ(titles(stack), c.titles) << c.path;
    EXPECT_EQ(stack.back().input, c.leafInput) << c.path;
    EXPECT_TRUE(stack.front().isNode()) << c.path;
  }
}

TEST(PagePathTest, RootIsTheFeaturesKindAndHint) {
  const auto stack = resolvePagePath("Reply/Add Humor");
  EXPECT_EQ(stack.front().type, catalogue::ConversationOpenerType::reply);
  EXPECT_TRUE(stack.front().hint->starts_with("Struggling to find the right response?"));
  EXPECT_EQ(stack.back().prompt, "Make it funny (refined humor e.g.): ");
}

TEST(PagePathTest, UnknownStepsNameTheChoicesWhereTheyFailed) {
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {"Opener/Craft a poem",
       "No feature \"Opener\"; choose one of: \"Openers\", \"Improve\", \"Reply\"."},
      {"", "No feature \"\"; choose one of: \"Openers\", \"Improve\", \"Reply\"."},
      {"Reply/Add humor",
       "No page \"Add humor\" in \"Reply\"; choose one of: \"Add Humor\", \"Enhance Seriousness\", "
       "\"Random Answer\"."},
      {"Openers/Craft a poem/Bio-based poem opener#3",
       "No page \"Bio-based poem opener#3\" in \"Openers/Craft a poem\"; choose one of: \"Use her "
       "name in a poem\", \"Bio-based poem opener\", \"Bio-based poem opener#2\", \"Naughty Poem "
       "from her Name\"."},
      {"Openers/",
       "No page \"\" in \"Openers\"; choose one of: \"Craft a poem\", \"Game-based "
       "Openers\", \"Whip Up a Witty Joke\", \"Drop a Compliment\"."},
      {"Improve/Check Grammar/More", "\"Improve/Check Grammar\" is a page without rows below it."},
  };
  for (const auto& c : cases) {
    try {
      resolvePagePath(c.path);
      // Every row must throw UsageError; reaching this line means the path resolved.
      ADD_FAILURE() << c.path << " resolved";
    } catch (const UsageError& e) {
      // The message names the failing step and the choices at the level where it failed. For
      // example, "Openers/Craft a poem/Bio-based poem opener#3" fails at its third step, so the
      // message quotes the prefix "Openers/Craft a poem" and that menu's four names.
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(PagePathTest, RepeatedTitlesAreNumberedFromTheSecond) {
  const std::vector<ConditionalPageData> pages = {{.title = "A"}, {.title = "B"}, {.title = "A"},
                                                  {.title = "A"}, {.title = ""},  {.title = ""}};
  // The first "A" keeps its name, while the second and third become "A#2" and "A#3". Empty titles
  // count the same way, so the second "" becomes "#2".
  EXPECT_EQ(pageNames(pages), (std::vector<std::string>{"A", "B", "A#2", "A#3", "", "#2"}));
}

}  // namespace
}  // namespace lumeno::cli
