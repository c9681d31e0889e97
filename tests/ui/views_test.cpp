/*
 * Checks how the view builders handle unusable numbers and bindings: spacing and minimum lengths
 * that cannot be used are left out of the outline, and a TextField copies its bindings' values
 * when made but still writes through their setters.
 */
#include "ui/views.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ui/node.h"
#include "ui/outline.h"

namespace lumeno::ui {
namespace {

const double kNaN = std::nan("");

TEST(ViewsTest, StackIgnoresUnusableSpacing) {
  // NaN and infinite spacing leave spacing unset, while a negative finite value is kept.
  EXPECT_EQ(outline(HStack({}, {.spacing = kNaN})), "HStack\n");
  EXPECT_EQ(outline(VStack({}, {.spacing = INFINITY})), "VStack\n");
  EXPECT_EQ(outline(VStack({}, {.spacing = -2})), "VStack(spacing: -2)\n");
}

TEST(ViewsTest, SpacerIgnoresUnusableMinimum) {
  // A negative or NaN minimum length is dropped; zero is kept.
  EXPECT_EQ(outline(Spacer(-1)), "Spacer\n");
  EXPECT_EQ(outline(Spacer(kNaN)), "Spacer\n");
  EXPECT_EQ(outline(Spacer(0)), "Spacer(minLength: 0)\n");
}

TEST(ViewsTest, TextFieldReadsItsBindingWhenMade) {
  std::string text = "hello";
  bool isFocused = true;
  const View field =
      TextField("Her name", Binding<std::string>::to(text), Binding<bool>::to(isFocused));
  text = "changed later";
  // fieldText holds "hello", read when the field was made, not the later value.
  EXPECT_EQ(field.node().fieldText, "hello");
  EXPECT_TRUE(field.node().isFocused);
  field.node().textBinding.set("typed");
  EXPECT_EQ(text, "typed");
}

}  // namespace
}  // namespace lumeno::ui
