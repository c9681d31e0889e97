/*
 * Tests the plain text helpers used to insert answers into the host field. isBlank judges white
 * space. needsSeparatingSpace looks at the text before the cursor and needsSpaceAfter at the text
 * after it. rewriteHostField must turn a field into a wanted HostFieldState, with the insertion
 * point between that state's two halves.
 */
#include "menu/host_field_state.h"

#include <gtest/gtest.h>

#include "host/host_text_field.h"
#include "platform/run_loop.h"

namespace lumeno::menu {
namespace {

TEST(HostFieldStateTest, BlankTextIsWhiteSpaceOnly) {
  struct Case {
    const char* text;
    bool isBlank;
  };
  // Blankness follows Unicode white space: no-break space and ideographic space count as blank. A
  // zero-width space, a byte that is not valid UTF-8 and an emoji sequence do not.
  const Case cases[] = {
      {"", true},
      {" ", true},
      {" \t\r\n ", true},
      {"\u00A0\u3000", true},
      {" a ", false},
      {".", false},
      {"\xFF", false},
      {"\u200B", false},
      {"👩‍👩‍👧", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isBlank(c.text), c.isBlank) << c.text;
}

TEST(HostFieldStateTest, AnAnswerIsKeptApartFromTheWordBeforeIt) {
  struct Case {
    const char* before;
    bool needsSpace;
  };
  // A space is needed only when the text before ends in something other than white space. Empty
  // text and any trailing white space, including no-break space, need none. A trailing byte or
  // cut-off sequence that is not valid UTF-8 still counts as a character.
  const Case cases[] = {
      {"", false},           {"Hey ", false},           {"line\n", false},  {"tab\t", false},
      {"nbsp\u00A0", false}, {"where we belong", true}, {"Hi!", true},      {"😅", true},
      {"é", true},           {"bad \xFF", true},        {"\xE2\x80", true},
  };
  for (const Case& c : cases) EXPECT_EQ(needsSeparatingSpace(c.before), c.needsSpace) << c.before;
}

TEST(HostFieldStateTest, AWordRightAfterTheInsertionPointNeedsASpace) {
  struct Case {
    const char* after;
    bool needsSpace;
  };
  // A space is needed when the text after starts with a letter, a digit, an emoji, an opening
  // bracket or invalid UTF-8. None is needed when it is empty, starts with white space, or starts
  // with closing punctuation: . , ! ? ), a closing quote, a dash or a colon.
  const Case cases[] = {
      {"", false},          {" questions", false}, {"\nnext", false}, {"\u00A0x", false},
      {"questions", true},  {"Anna", true},        {"42", true},      {"😅", true},
      {"(really)", true},   {"é", true},           {"\xFF", true},    {". Then", false},
      {", and", false},     {"!", false},          {"?", false},      {")", false},
      {"\u201D ok", false}, {"- yes", false},      {":)", false},
  };
  for (const Case& c : cases) EXPECT_EQ(needsSpaceAfter(c.after), c.needsSpace) << c.after;
}

TEST(HostFieldStateTest, RewriteRestoresTextAndInsertionPointExactly) {
  struct Case {
    HostFieldState wanted;
  };
  const Case cases[] = {
      {{"Hello ", "world"}},
      {{"", "only after"}},
      {{"only before", ""}},
      {{"", ""}},
      {{"👩‍👩‍👧 é", "🇫🇷 x"}},
  };
  for (const Case& c : cases) {
    platform::RunLoop loop;
    // The field starts with different text and the cursor at 4, so the rewrite must replace
    // everything and move the cursor to the wanted split.
    host::HostTextField field(loop, "some answer the keyboard wrote");
    field.setInsertionPoint(4);
    rewriteHostField(field, readHostFieldState(field), c.wanted);
    EXPECT_EQ(field.text(), c.wanted.text());
    // Comparing the read-back state checks the insertion point too, including splits after
    // multi-code-point characters.
    EXPECT_EQ(readHostFieldState(field), c.wanted);
  }
}

}  // namespace
}  // namespace lumeno::menu
