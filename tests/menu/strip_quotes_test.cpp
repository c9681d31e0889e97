/*
 * Checks stripQuotes on whole strings: straight quotes at the edge of a word go, apostrophes
 * inside words stay, typographic quotes are left as they are, and text that is not well-formed
 * UTF-8 comes back unchanged. As the possessive cases show, an apostrophe that ends a word goes
 * too, before a blank or before punctuation.
 */
#include "menu/strip_quotes.h"

#include <gtest/gtest.h>

namespace lumeno::menu {
namespace {

TEST(StripQuotesTest, RemovesQuotesAtWordEdgesOnly) {
  struct Case {
    const char* name;
    const char* text;
    const char* cleaned;
  };
  const Case cases[] = {
      {"wrapped in double quotes", "\"Hi there!\"", "Hi there!"},
      {"contraction stays", "I don't bite", "I don't bite"},
      {"quoted word mid-sentence", "You're my \"type\" of person", "You're my type of person"},
      {"possessive after s before a blank", "James' smile", "James smile"},
      {"possessive before punctuation", "It's Chris'.", "It's Chris."},
      {"apostrophe opening a word", "say 'hello", "say hello"},
      {"single quotes around the answer", "'Hey you'", "Hey you"},
      {"quote before a final line break", "\"Hi\"\n", "Hi\n"},
      {"only quotes", "\"\"''\"", ""},
      {"typographic quotes stay", "\u201cHi\u201d \u2018you\u2019",
       "\u201cHi\u201d \u2018you\u2019"},
      {"quotes next to an emoji", "\"Hey\" 😄", "Hey 😄"},
      {"empty", "", ""},
      {"non-Latin word characters", "\u00e9t\u00e9'\u00e9t\u00e9 \"\u00fcber\"",
       "\u00e9t\u00e9'\u00e9t\u00e9 \u00fcber"},
  };
  for (const Case& c : cases) {
    // The case name is the failure message, since the loop has no SCOPED_TRACE.
    EXPECT_EQ(stripQuotes(c.text), c.cleaned) << c.name;
  }
}

TEST(StripQuotesTest, IllFormedTextComesBackUnchanged) {
  // The byte makes the text ill-formed, so even the quotes around it stay.
  const std::string text = "\"bad \xff byte\"";
  EXPECT_EQ(stripQuotes(text), text);
}

}  // namespace
}  // namespace lumeno::menu
