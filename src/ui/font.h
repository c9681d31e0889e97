#pragma once
// System fonts: an explicit point size, or one of the platform's text styles (body, headline...)
// with its standard size and weight.

#include <string>
#include <string_view>

namespace lumeno::ui {

enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
enum class FontDesign { standard, serif, rounded, monospaced };

const char* name(FontWeight weight);
const char* name(FontDesign design);  // standard is "default"

struct Font {
  double size = 17;  // points
  FontWeight weight = FontWeight::regular;
  FontDesign design = FontDesign::standard;
  std::string_view textStyle = {};  // "body", "headline"...; empty for an explicit size

  // A non-positive or NaN size falls back to the body size.
  static Font system(double size, FontWeight weight = FontWeight::regular,
                     FontDesign design = FontDesign::standard);
  static Font largeTitle();
  static Font title();
  static Font title2();
  static Font title3();
  static Font headline();
  static Font subheadline();
  static Font body();
  static Font callout();
  static Font footnote();
  static Font caption();
  static Font caption2();

  Font weighted(FontWeight newWeight) const;
  Font bold() const { return weighted(FontWeight::bold); }

  // "14", "14, bold", "12, semibold, rounded", "headline".
  std::string describe() const;

  friend bool operator==(const Font&, const Font&) = default;
};

}  // namespace lumeno::ui
