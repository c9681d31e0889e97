/*
 * Turns colour definitions into concrete values: each Color holds a light and a dark Rgba plus an
 * opacity factor, and resolve picks one by appearance and folds the opacity into its alpha. The
 * named constructors pair two packed 0xRRGGBB constants through hexRgb. opacity and contrasting
 * return changed copies and leave the receiver alone. contrasting uses the luminance and
 * contrast-ratio helpers to move a shade toward black or white.
 */
#include "ui/color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/text_format.h"

namespace lumeno::ui {
namespace {

// Each cast to uint8_t keeps only the low byte of the shifted value, so 0x123456 gives red 0x12,
// green 0x34 and blue 0x56.
constexpr Rgba hexRgb(std::uint32_t rgb, double alpha = 1) {
  return Rgba{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
              static_cast<std::uint8_t>(rgb), alpha};
}

}  // namespace

const char* name(Appearance appearance) {
  return appearance == Appearance::dark ? "dark" : "light";
}

std::string Rgba::hex() const {
  // Ten bytes hold the longest form, "#RRGGBBAA", plus the terminating NUL.
  char text[10];
  const double clamped = std::isnan(alpha) ? 1.0 : std::clamp(alpha, 0.0, 1.0);
  // Alpha is rounded, so 0.6 gives lround(153.0) = 153 (0x99), while 0.999 rounds to 255 and takes
  // the six-digit form.
  const auto alphaByte = static_cast<unsigned>(std::lround(clamped * 255));
  if (alphaByte == 255) {
    std::snprintf(text, sizeof text, "#%02X%02X%02X", red, green, blue);
  } else {
    std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", red, green, blue, alphaByte);
  }
  return text;
}

Color Color::blue() {
  return {"blue", hexRgb(0x007AFF), hexRgb(0x0A84FF)};
}
Color Color::purple() {
  return {"purple", hexRgb(0xAF52DE), hexRgb(0xBF5AF2)};
}
Color Color::teal() {
  return {"teal", hexRgb(0x30B0C7), hexRgb(0x40C8E0)};
}
Color Color::red() {
  return {"red", hexRgb(0xFF3B30), hexRgb(0xFF453A)};
}
Color Color::yellow() {
  return {"yellow", hexRgb(0xFFCC00), hexRgb(0xFFD60A)};
}
Color Color::gray() {
  return {"gray", hexRgb(0x8E8E93), hexRgb(0x8E8E93)};
}
Color Color::lightGray() {
  return {"lightGray", hexRgb(0xAAAAAA), hexRgb(0xAAAAAA)};
}
Color Color::systemGray5() {
  return {"systemGray5", hexRgb(0xE5E5EA), hexRgb(0x2C2C2E)};
}
Color Color::secondarySystemBackground() {
  return {"secondarySystemBackground", hexRgb(0xF2F2F7), hexRgb(0x1C1C1E)};
}
Color Color::white() {
  return {"white", hexRgb(0xFFFFFF), hexRgb(0xFFFFFF)};
}
Color Color::black() {
  return {"black", hexRgb(0x000000), hexRgb(0x000000)};
}
Color Color::clear() {
  return {"clear", hexRgb(0x000000, 0), hexRgb(0x000000, 0)};
}
Color Color::primary() {
  return {"primary", hexRgb(0x000000), hexRgb(0xFFFFFF)};
}
Color Color::secondary() {
  return {"secondary", hexRgb(0x3C3C43, 0.6), hexRgb(0xEBEBF5, 0.6)};
}

Color Color::rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const Rgba value{red, green, blue, 1};
  return {"", value, value};
}

Color Color::dynamic(Rgba light, Rgba dark) {
  return {"", light, dark};
}

Color Color::opacity(double factor) const {
  Color result = *this;
  // A NaN factor keeps the current opacity. Factors compound: 0.5 then 0.5 gives 0.25, and 0.5
  // then 3 clamps to 1.
  result.opacity_ = std::isnan(factor) ? opacity_ : std::clamp(opacity_ * factor, 0.0, 1.0);
  return result;
}

namespace {

double relativeLuminance(const Rgba& color) {
  const auto linear = [](std::uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

double contrastRatio(const Rgba& a, const Rgba& b) {
  const double la = relativeLuminance(a);
  const double lb = relativeLuminance(b);
  // Ranges from 1 for equal luminance to 21 for black against white: (1 + 0.05) / (0 + 0.05).
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `color` mixed with black or white away from `other`, in steps of 1/64, until `ratio` holds.
Rgba contrastingShade(Rgba color, const Rgba& other, double ratio) {
  // Equal luminance counts as darker, so such a colour is pushed toward black.
  const bool isDarker = relativeLuminance(color) <= relativeLuminance(other);
  const double target = isDarker ? 0 : 255;
  const Rgba start = color;
  const auto mix = [&](std::uint8_t channel, double amount) {
    return static_cast<std::uint8_t>(std::lround(channel + (target - channel) * amount));
  };
  // The ratio is checked before each step, so a colour that already meets it comes back unchanged.
  // Each mix starts again from `start`, and step 64 is pure black or white, where the search ends
  // even if the ratio is still not met.
  for (int step = 1; step <= 64 && contrastRatio(color, other) < ratio; ++step) {
    const double amount = step / 64.0;
    color = {mix(start.red, amount), mix(start.green, amount), mix(start.blue, amount),
             start.alpha};
  }
  return color;
}

}  // namespace

// Light is compared with the other's light and dark with its dark. Both use the stored values
// without either colour's opacity, and the copy keeps this colour's name and opacity.
Color Color::contrasting(const Color& other, double ratio) const {
  Color result = *this;
  result.light_ = contrastingShade(light_, other.light_, ratio);
  result.dark_ = contrastingShade(dark_, other.dark_, ratio);
  return result;
}

Rgba Color::resolve(Appearance appearance) const {
  Rgba value = appearance == Appearance::dark ? dark_ : light_;
  value.alpha *= opacity_;
  return value;
}

std::string Color::describe() const {
  std::string text;
  if (!name_.empty()) {
    text = name_;
  } else if (light_ == dark_) {
    text = light_.hex();
  } else {
    text = concat({light_.hex(), "/", dark_.hex()});
  }
  if (opacity_ != 1) text += concat({".opacity(", numberText(opacity_), ")"});
  return text;
}

}  // namespace lumeno::ui
