/*
 * Checks how ui::Color resolves and prints colours. Named colours resolve to a light and a dark
 * value, and opacity() multiplies alpha and clamps it. contrasting() picks a readable shade
 * against another colour, and describe() prints a name or hex. Most checks resolve the colour for
 * one Appearance and compare Rgba::hex(), which has six digits when opaque and eight when not.
 */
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
  // A colour that is the same in both appearances, such as gray, lists the same hex twice; clear
  // is the one case here whose alpha is zero.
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
  // 0.33 of 255 is 84.15, which rounds to 0x54. Two opacities multiply, 0.5 × 0.5 = 0.25.
  // opacity(7) clamps to 1 and prints six digits, opacity(-1) clamps to 0, and NaN leaves the
  // colour as it was.
  EXPECT_EQ(Color::black().opacity(0.33).resolve(Appearance::light).hex(), "#00000054");
  EXPECT_EQ(Color::black().opacity(0.5).opacity(0.5).resolve(Appearance::light).alpha, 0.25);
  EXPECT_EQ(Color::red().opacity(7).resolve(Appearance::light).hex(), "#FF3B30");
  EXPECT_EQ(Color::red().opacity(-1).resolve(Appearance::light).hex(), "#FF3B3000");
  EXPECT_EQ(Color::red().opacity(std::nan("")).resolve(Appearance::light).hex(), "#FF3B30");
}

// A shade that reads: white text on teal or red, grey text on a light card, and a colour that
// already reads is left as it is; each appearance on its own.
TEST(ColorTest, ContrastingMovesAwayFromTheOtherColourUntilTheRatioHolds) {
  // The WCAG contrast ratio. Each channel is linearised from sRGB and weighted into relative
  // luminance, then the lighter value plus 0.05 is divided by the darker plus 0.05, so ratios run
  // from 1 to 21.
  const auto ratio = [](Rgba a, Rgba b) {
    const auto luminance = [](Rgba c) {
      const auto linear = [](double v) {
        v /= 255;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
      };
      return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
  };
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    for (const auto& [color, other] :
         {std::pair{Color::teal(), Color::white()}, std::pair{Color::red(), Color::white()},
          std::pair{Color::gray(), Color::secondarySystemBackground()},
          std::pair{Color::blue(), Color::secondarySystemBackground()}}) {
      SCOPED_TRACE(color.describe() + " on " + other.describe() + " " + name(appearance));
      const Rgba shade = color.contrasting(other, 4.5).resolve(appearance);
      EXPECT_GE(ratio(shade, other.resolve(appearance)), 4.5);
      if (ratio(color.resolve(appearance), other.resolve(appearance)) >= 4.5) {
        EXPECT_EQ(shade, color.resolve(appearance)) << "already readable";
      }
    }
  }
  // The shade still describes itself by the colour's name. White against black gives (1 + 0.05) /
  // (0 + 0.05) = 21, so a ratio of 30 cannot be met and the lightest shade is expected.
  EXPECT_EQ(Color::teal().contrasting(Color::white(), 4.5).describe(), "teal");
  // As far as black allows, when no shade reaches the ratio.
  EXPECT_EQ(Color::gray().contrasting(Color::black(), 30).resolve(Appearance::light),
            (Rgba{0xFF, 0xFF, 0xFF, 1}));
}

TEST(ColorTest, DescribeNamesOrHexValues) {
  // An opacity appends .opacity(...) to the name, a plain rgb colour prints six hex digits, and a
  // dynamic colour prints its light and dark values joined by a slash.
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
