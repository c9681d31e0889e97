/*
 * Compares pageTree's outline of each catalogue feature with its full expected text. Each line is
 * indented two spaces per level and gives the title and the page type in parentheses. Rows that
 * take material add the kind of input after a colon, while the root and menus print no colon.
 * Titles repeated at one level carry the same "#2" suffix that page paths use.
 */
#include "cli/page_tree.h"

#include <gtest/gtest.h>

namespace lumeno::cli {
namespace {

TEST(PageTreeTest, EachFeatureAsAnOutline) {
  struct Case {
    std::string_view label;
    std::string tree;
  };
  // Reply and Improve list their pages directly under the root at two spaces. Openers has a menu
  // level, so its leaves sit at four.
  const Case cases[] = {
      {"Reply",
       "Reply (reply)\n"
       "  Add Humor (reply): typed text or screenshot\n"
       "  Enhance Seriousness (reply): typed text or screenshot\n"
       "  Random Answer (reply): typed text or screenshot\n"},
      {"Improve",
       "Improve (improve)\n"
       "  Add humor (improve): host text\n"
       "  Enhance Seriousness (improve): host text\n"
       "  Check Grammar (improve): host text\n"},
      {"Openers",
       "Openers (compliment)\n"
       "  Craft a poem (makePoem)\n"
       "    Use her name in a poem (makePoem): typed text\n"
       "    Bio-based poem opener (makePoem): screenshot\n"
       "    Bio-based poem opener#2 (makePoem): typed text\n"
       "    Naughty Poem from her Name (makePoem): typed text\n"
       "  Game-based Openers (gameBased)\n"
       "    Bio-based Riddle Challenge (gameBasedRiddle): screenshot\n"
       "    Naughty Two Truths and a Lie (gameBasedTruthAndLie): typed text\n"
       "    Naughty Confession Challenge (gameBasedConfession): typed text\n"
       "    Emoji Bio Challenge (gameBasedEmoji): screenshot\n"
       "    Word Crafting Game (gameBasedNames): typed text\n"
       "  Whip Up a Witty Joke (joke)\n"
       "    Bio-based Openers (joke): screenshot\n"
       "    Bio-based Openers#2 (joke): typed text\n"
       "    Random Joke (joke): no input\n"
       "    Naughty Wits (joke): no input\n"
       "    Naughty Bio Wits (joke): typed text or screenshot\n"
       "  Drop a Compliment (compliment)\n"
       "    Bio-Based Openers (compliment): screenshot\n"
       "    Bio-Based Openers#2 (compliment): typed text\n"
       "    Naughty Bio-Based Openers (compliment): screenshot\n"
       "    Naughty Bio-Based Openers#2 (compliment): typed text\n"},
  };
  for (const auto& c : cases) {
    // featureLabelled's result is dereferenced unchecked, so every label in the table must name an
    // existing feature.
    EXPECT_EQ(pageTree(*catalogue::featureLabelled(c.label)), c.tree);
  }
}

}  // namespace
}  // namespace lumeno::cli
