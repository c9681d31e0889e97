#include "ui/color.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumeno::ui {
namespace {

TEST(ColorTest, NamedColoursResolvePerAppearance) {
  struct Case {
    Color color;
    const char* light;
    const char* dark;
  };
  const Case cases[] = {
      {Color::blue(), "#007AFF", "#0A84FF"},
      {Color::purple(), "#AF52DE", "#BF5AF2"},
      {Color::teal(), "#30B0C7", "#40C8E0"},
      {Color::red(), "#FF3B30", "#FF453A"},
      {Color::yellow(), "#FFCC00", "#FFD60A"},
      {Color::gray(), "#8E8E93", "#8E8E93"},
      {Color::lightGray(), "#AAAAAA", "#AAAAAA"},
      {Color::systemGray5(), "#E5E5EA", "#2C2C2E"},
      {Color::secondarySystemBackground(), "#F2F2F7", "#1C1C1E"},
      {Color::white(), "#FFFFFF", "#FFFFFF"},
      {Color::black(), "#000000", "#000000"},
      {Color::clear(), "#00000000", "#00000000"},
      {Color::primary(), "#000000", "#FFFFFF"},
      {Color::secondary(), "#3C3C4399", "#EBEBF599"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.color.describe());
    EXPECT_EQ(c.color.resolve(Appearance::light).hex(), c.light);
    EXPECT_EQ(c.color.resolve(Appearance::dark).hex(), c.dark);
  }
}

TEST(ColorTest, OpacityMultipliesAndClamps) {
  EXPECT_EQ(Color::black().opacity(0.33).resolve(Appearance::light).hex(), "#00000054");
  EXPECT_EQ(Color::black().opacity(0.5).opacity(0.5).resolve(Appearance::light).alpha, 0.25);
  EXPECT_EQ(Color::red().opacity(7).resolve(Appearance::light).hex(), "#FF3B30");
  EXPECT_EQ(Color::red().opacity(-1).resolve(Appearance::light).hex(), "#FF3B3000");
  EXPECT_EQ(Color::red().opacity(std::nan("")).resolve(Appearance::light).hex(), "#FF3B30");
}

TEST(ColorTest, DescribeNamesOrHexValues) {
  EXPECT_EQ(Color::purple().describe(), "purple");
  EXPECT_EQ(Color::black().opacity(0.33).describe(), "black.opacity(0.33)");
  EXPECT_EQ(Color::rgb(1, 2, 255).describe(), "#0102FF");
  EXPECT_EQ(Color::dynamic({0, 0, 0, 1}, {255, 255, 255, 1}).describe(), "#000000/#FFFFFF");
}

TEST(ColorTest, EqualityComparesValueNotOrigin) {
  EXPECT_EQ(Color::blue(), Color::blue());
  EXPECT_NE(Color::blue(), Color::blue().opacity(0.5));
  EXPECT_NE(Color::white(), Color::rgb(255, 255, 255));  // same value, but not the named colour
}

}  // namespace
}  // namespace lumeno::ui
