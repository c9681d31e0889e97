/*
 * Tests InputFieldProxy, which edits a string through a ui::Binding as if it were a host text
 * field. It keeps an insertion point counted in user-perceived characters and clamps moves to the
 * text. When a return action is given, a line break runs that action instead of becoming text.
 * When the bound string changes elsewhere, the proxy falls back to the string's end.
 */
#include "menu/input_field_proxy.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace lumeno::menu {
namespace {

TEST(InputFieldProxyTest, EditsTheBoundTextAtItsInsertionPoint) {
  std::string text = "Ana";
  InputFieldProxy proxy(ui::Binding<std::string>::to(text));
  EXPECT_EQ(proxy.insertionPoint(), 3u) << "starts at the end";
  // The point moves from the end (3) to 2, between "An" and "a", so inserting "n" makes "Anna"
  // with the point at 3.
  proxy.adjustTextPositionByCharacterOffset(-1);
  proxy.insertText("n");
  EXPECT_EQ(text, "Anna");
  EXPECT_EQ(proxy.documentContextBeforeInput(), "Ann");
  EXPECT_EQ(proxy.documentContextAfterInput(), "a");
  // An offset of int64 max is clamped to the text's end rather than overflowing.
  proxy.adjustTextPositionByCharacterOffset(std::numeric_limits<std::int64_t>::max());
  proxy.insertText(" 👩‍👩‍👧");
  // deleteBackward removes the whole family emoji, one character made of several code points.
  proxy.deleteBackward();
  EXPECT_EQ(text, "Anna ") << "one family emoji is one character";
  // int64 min clamps to the start. Deleting there changes nothing, and the text before the point
  // is reported as absent, not as an empty string.
  proxy.adjustTextPositionByCharacterOffset(std::numeric_limits<std::int64_t>::min());
  proxy.deleteBackward();
  EXPECT_EQ(text, "Anna ");
  EXPECT_EQ(proxy.documentContextBeforeInput(), std::nullopt);
}

TEST(InputFieldProxyTest, InsertedTextThatJoinsTheCharacterBeforeItIsOneCharacterWithIt) {
  struct Case {
    const char* name;
    std::string before;
    std::string inserted;
    std::string afterDelete;  // the joined character goes as one
  };
  // Each insert joins the last character before it. "c" plus "é" and "a" plus the flag are two
  // characters each, so the point is 2, and one delete removes the joined character whole.
  const Case cases[] = {
      {"combining accent", "ce", "\u0301", "c"},
      {"second half of a flag", "a🇫", "🇷", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.before;
    InputFieldProxy proxy(ui::Binding<std::string>::to(text));
    proxy.insertText(c.inserted);
    EXPECT_EQ(text, c.before + c.inserted);
    EXPECT_EQ(proxy.insertionPoint(), 2u);
    EXPECT_EQ(proxy.documentContextAfterInput(), std::nullopt);
    proxy.deleteBackward();
    EXPECT_EQ(text, c.afterDelete);
  }
}

TEST(InputFieldProxyTest, AOneLineFieldRunsItsReturnActionInsteadOfTakingALineBreak) {
  struct Case {
    const char* typed;
    std::string text;  // what the field then holds
    int returns;       // how often the return action ran
  };
  const Case cases[] = {
      {"Bea", "Bea", 0}, {"Bea\n", "Bea", 1}, {"\r\n", "", 1}, {"Be\na", "Be", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string text;
    int returns = 0;
    InputFieldProxy proxy(ui::Binding<std::string>::to(text), [&] { ++returns; });
    proxy.insertText(c.typed);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(returns, c.returns);
  }
  std::string multiline;
  InputFieldProxy plain(ui::Binding<std::string>::to(multiline));
  plain.insertText("a\nb");
  EXPECT_EQ(multiline, "a\nb") << "without a return action a line break is text";
}

TEST(InputFieldProxyTest, TextChangedElsewhereMovesTheInsertionPointToItsEnd) {
  std::string text = "abc";
  InputFieldProxy proxy(ui::Binding<std::string>::to(text));
  // The point is now 1. The bound string is then replaced directly, so each following insert lands
  // at the new text's end.
  proxy.adjustTextPositionByCharacterOffset(-2);
  text = "";
  proxy.insertText("x");
  EXPECT_EQ(text, "x");
  text = "hello";
  proxy.insertText("!");
  EXPECT_EQ(text, "hello!");
}

}  // namespace
}  // namespace lumeno::menu
