/*
 * Checks suggestionTexts, which shortens texts that open with the same words so each shows from
 * just before where they part, behind a leading "…". The cases expect words to be compared one by
 * one, so a different run of spaces does not part two texts but different punctuation on a word
 * does. The last two shared words stay before the first word that differs. Texts that part at
 * once, whose shared opening is only those two words, or that are empty, alone or absent, come
 * back as given.
 */
#include "menu/suggestion_texts.h"

#include <gtest/gtest.h>

namespace lumeno::menu {
namespace {

using Texts = std::vector<std::string>;

TEST(SuggestionTextsTest, TextsThatOpenAlikeShowFromWhereTheyPart) {
  struct Case {
    const char* name;
    Texts texts;
    Texts shown;
  };
  const Case cases[] = {
      {"an Improve's three endings",
       {"Hey you seem fun, what do you do for work. 😄",
        "Hey you seem fun, what do you do for work. (I promise I'm funnier in person.)",
        "Hey you seem fun, what do you do for work. No pressure, but my mum already likes you."},
       {"…for work. 😄", "…for work. (I promise I'm funnier in person.)",
        "…for work. No pressure, but my mum already likes you."}},
      {"texts that differ from the start",
       {"Emma, the stars spell your name", "Roses are red for Emma", "Hello Emma, a poem"},
       {"Emma, the stars spell your name", "Roses are red for Emma", "Hello Emma, a poem"}},
      {"a shared opening too short to leave out",
       {"Hi Emma! Fancy a coffee?", "Hi Emma! I saw your dog.", "Hi Emma! Tacos?"},
       {"Hi Emma! Fancy a coffee?", "Hi Emma! I saw your dog.", "Hi Emma! Tacos?"}},
      {"exactly the shortest opening left out, over a line break",
       {"one two three\nfour five", "one two  three four six"},
       {"…three\nfour five", "…three four six"}},
      {"one text is the other's opening",
       {"I mean that, all of it", "I mean that, all of it truly."},
       {"…of it", "…of it truly."}},
      {"a word that differs only in its punctuation parts them",
       {"We should go there sometime.", "We should go there sometime, you and me."},
       {"…go there sometime.", "…go there sometime, you and me."}},
      {"a choice not written yet",
       {"", "Hey you seem fun, what do you do"},
       {"", "Hey you seem fun, what do you do"}},
      {"a single text", {"Hey you seem fun, what do you do"}, {"Hey you seem fun, what do you do"}},
      {"none", {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(suggestionTexts(c.texts), c.shown) << c.name;
  }
}

}  // namespace
}  // namespace lumeno::menu
