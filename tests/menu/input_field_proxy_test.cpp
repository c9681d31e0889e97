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
  proxy.adjustTextPositionByCharacterOffset(-1);
  proxy.insertText("n");
  EXPECT_EQ(text, "Anna");
  EXPECT_EQ(proxy.documentContextBeforeInput(), "Ann");
  EXPECT_EQ(proxy.documentContextAfterInput(), "a");
  proxy.adjustTextPositionByCharacterOffset(std::numeric_limits<std::int64_t>::max());
  proxy.insertText(" 👩‍👩‍👧");
  proxy.deleteBackward();
  EXPECT_EQ(text, "Anna ") << "one family emoji is one character";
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

TEST(InputFieldProxyTest, TextChangedElsewhereMovesTheInsertionPointToItsEnd) {
  std::string text = "abc";
  InputFieldProxy proxy(ui::Binding<std::string>::to(text));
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
