/*
 * Checks how modifiers handle numbers they cannot use, seen through the outline() of an EmptyView.
 * Also checks which modifiers isStyleValue() marks as passing down to descendants.
 */
#include "ui/modifier.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/outline.h"
#include "ui/views.h"

namespace lumeno::ui {
namespace {

const double kNaN = std::nan("");

TEST(ModifierTest, NonsenseNumbersAreClampedToMeaningfulOnes) {
  struct Case {
    Modifier modifier;
    const char* text;
  };
  // NaN and infinite values are dropped or reset: padding(NaN) becomes 0, an EdgeInsets side that
  // is NaN or infinite disappears, and frame drops an infinite width or minHeight but keeps an
  // infinite maxWidth. Negative sizes become 0, and opacity is clamped to 0 to 1 with NaN as 1. A
  // negative line limit means none, and a minimum scale outside (0, 1] becomes 1.
  const Case cases[] = {
      {padding(kNaN), ".padding(0)"},
      {padding(-4), ".padding(-4)"},  // negative padding is allowed
      {padding(Edges::top | Edges::horizontal, 10), ".padding(top: 10, leading: 10, trailing: 10)"},
      {padding(EdgeInsets{1, kNaN, 3, INFINITY}), ".padding(top: 1, bottom: 3)"},
      {frame({.width = -5, .height = kNaN}), ".frame(width: 0)"},
      {frame({.width = INFINITY, .maxWidth = INFINITY}), ".frame(maxWidth: infinity)"},
      {frame({.minHeight = INFINITY, .maxHeight = -1}), ".frame(maxHeight: 0)"},
      {frame({.maxWidth = INFINITY, .alignment = Alignment::leading}),
       ".frame(maxWidth: infinity, alignment: leading)"},
      {scale(kNaN), ".scale(1)"},
      {scale(1.2, 0.5, Alignment::top), ".scale(1.2, 0.5, anchor: top)"},
      {opacity(2), ".opacity(1)"},
      {opacity(-1), ".opacity(0)"},
      {opacity(kNaN), ".opacity(1)"},
      {offset(kNaN, 3), ".offset(x: 0, y: 3)"},
      {shadow({.radius = -2}), ".shadow(black.opacity(0.33), radius: 0)"},
      {shadow({.color = Color::red(), .radius = 10, .y = 2}), ".shadow(red, radius: 10, y: 2)"},
      {lineLimit(-3), ".lineLimit(none)"},
      {lineLimit(2), ".lineLimit(2)"},
      {minimumScale(0), ".minimumScale(1)"},
      {minimumScale(0.5), ".minimumScale(0.5)"},
      {minimumScale(3), ".minimumScale(1)"},
      {font(Font{.size = -1, .weight = FontWeight::bold}), ".font(17, bold)"},
      {clip(Shape::roundedRectangle(-3)), ".clip(roundedRectangle(0, circular))"},
      {clip(Shape::roundedRectangle(10, CornerStyle::continuous)),
       ".clip(roundedRectangle(10, continuous))"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outline(EmptyView() | c.modifier), std::string("EmptyView ") + c.text + "\n");
  }
}

TEST(ModifierTest, OnlyStyleValuesPassDown) {
  // Font, button style and the disabled state are inherited by the views below. Padding,
  // background and animation stay on the view they modify.
  EXPECT_TRUE(isStyleValue(font(Font::body())));
  EXPECT_TRUE(isStyleValue(buttonStyle({})));
  EXPECT_TRUE(isStyleValue(disabled()));
  EXPECT_FALSE(isStyleValue(padding()));
  EXPECT_FALSE(isStyleValue(background(Color::red())));
  EXPECT_FALSE(isStyleValue(animation()));
}

}  // namespace
}  // namespace lumeno::ui
