/*
 * Checks ui::Font. describe() lists only the fields that differ from a system font's defaults, and
 * the text styles carry fixed sizes and weights. A size that is zero, negative or not finite is
 * replaced by the body size of 17.
 */
#include "ui/font.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumeno::ui {
namespace {

TEST(FontTest, DescribeShowsOnlyWhatDiffersFromTheDefault) {
  struct Case {
    Font font;
    const char* text;
  };
  const Case cases[] = {
      {Font::system(14), "14"},
      {Font::system(14, FontWeight::bold), "14, bold"},
      {Font::system(12, FontWeight::semibold, FontDesign::rounded), "12, semibold, rounded"},
      {Font::system(12.5), "12.5"},
      {Font::headline(), "headline"},
      {Font::subheadline(), "subheadline"},
      {Font::body().bold(), "body, bold"},
      {Font::headline().weighted(FontWeight::regular), "headline, regular"},
  };
  // Whole sizes print without a decimal point, and a text style prints its name in place of its
  // size, followed by any weight changed from it.
  for (const Case& c : cases) EXPECT_EQ(c.font.describe(), c.text);
}

TEST(FontTest, TextStylesHaveThePlatformSizes) {
  EXPECT_EQ(Font::body().size, 17);
  EXPECT_EQ(Font::headline().size, 17);
  EXPECT_EQ(Font::headline().weight, FontWeight::semibold);
  EXPECT_EQ(Font::subheadline().size, 15);
  EXPECT_EQ(Font::caption().size, 12);
}

TEST(FontTest, UnusableSizeFallsBackToBody) {
  for (double size : {0.0, -3.0, std::nan(""), double{INFINITY}}) {
    EXPECT_EQ(Font::system(size).size, 17) << size;
  }
}

}  // namespace
}  // namespace lumeno::ui
