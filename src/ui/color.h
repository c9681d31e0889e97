#pragma once
// Colours as the platform names them: one value for the light and one for the dark appearance,
// resolved only when a tree is drawn for a given appearance.

#include <cstdint>
#include <string>
#include <string_view>

namespace lumeno::ui {

enum class Appearance { light, dark };

const char* name(Appearance appearance);

struct Rgba {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  double alpha = 1;  // 0 (transparent) to 1 (opaque)

  // "#RRGGBB", or "#RRGGBBAA" when not fully opaque (CSS accepts both).
  std::string hex() const;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

class Color {
 public:
  // The platform's named colours.
  static Color blue();
  static Color purple();
  static Color teal();
  static Color red();
  static Color yellow();
  static Color gray();
  static Color lightGray();
  static Color systemGray5();
  static Color secondarySystemBackground();
  static Color white();
  static Color black();
  static Color clear();
  // Text colours: black on light, white on dark; `secondary` is a dimmed version of it.
  static Color primary();
  static Color secondary();

  // A custom colour, the same in both appearances.
  static Color rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  // A custom colour with its own value per appearance.
  static Color dynamic(Rgba light, Rgba dark);

  // This colour with its alpha multiplied by `factor`, clamped to [0, 1] (NaN reads as 1).
  Color opacity(double factor) const;

  // This colour, in each appearance, moved away from `other` (darker when it is the darker of
  // the two, else lighter) just far enough for a contrast ratio of at least `ratio` (WCAG: 4.5
  // for text) between them, or as far as black or white allow. It keeps its name: it is the same
  // named colour in a shade that reads, as when a text sits on it or it sits on a surface.
  Color contrasting(const Color& other, double ratio) const;

  Rgba resolve(Appearance appearance) const;
  // The name it was made with ("purple", "black.opacity(0.33)"), or its hex values if custom.
  std::string describe() const;

  friend bool operator==(const Color&, const Color&) = default;

 private:
  Color(std::string_view name, Rgba light, Rgba dark) : name_(name), light_(light), dark_(dark) {}
  std::string_view name_;  // a literal, or empty for a custom colour
  Rgba light_;
  Rgba dark_;
  double opacity_ = 1;
};

}  // namespace lumeno::ui
