/*
 * Tests View's value behavior and kind names. Applying a modifier makes a new view and leaves the
 * original's outline unchanged, and stacks share child nodes rather than copy them. A default View
 * is the empty kind, and each kindName equals its typeName in lower case.
 */
#include "ui/view.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "ui/node.h"
#include "ui/outline.h"
#include "ui/views.h"

namespace lumeno::ui {
namespace {

TEST(ViewTest, ModifyingACopyLeavesTheOriginalAlone) {
  const View original = Text("a") | padding(4);
  const View changed = original | foreground(Color::red());
  EXPECT_EQ(outline(original), "Text \"a\" .padding(4)\n");
  EXPECT_EQ(outline(changed), "Text \"a\" .padding(4) .foreground(red)\n");
}

TEST(ViewTest, ChildrenAreSharedNotCopied) {
  const View label = Text("shared");
  const View stack = VStack({label, label});
  // Both children point at label's own node, so one view can appear twice without being copied.
  EXPECT_EQ(&stack.node().children[0].node(), &label.node());
  EXPECT_EQ(&stack.node().children[1].node(), &label.node());
}

TEST(ViewTest, DefaultViewIsEmpty) {
  EXPECT_EQ(View().node().kind, ViewKind::empty);
  EXPECT_EQ(outline(View() | padding(2)), "EmptyView .padding(2)\n");
  EXPECT_TRUE(View().node().modifiers.empty());  // the shared empty node was not changed
}

// The browser draws by these names; they follow one rule so that it can rely on it.
TEST(ViewTest, KindNamesAreTypeNamesInLowerCase) {
  EXPECT_STREQ(kindName(ViewKind::empty), "empty");
  // The loop treats every kind from hStack through textField as one contiguous range; empty lies
  // outside it and is checked on its own.
  for (int k = static_cast<int>(ViewKind::hStack); k <= static_cast<int>(ViewKind::textField);
       ++k) {
    const auto kind = static_cast<ViewKind>(k);
    std::string lower = typeName(kind);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(kindName(kind), lower);
  }
  // Words are not split: scrollView becomes "scrollview".
  EXPECT_STREQ(kindName(ViewKind::scrollView), "scrollview");
}

}  // namespace
}  // namespace lumeno::ui
