/*
 * Builds Font values either from an explicit point size or from a named text style with its own
 * fixed size, and turns them back into short text. A text-style font carries the style name as a
 * string_view onto a literal, and describe prints that name instead of the size. Weight and design
 * are appended only when they differ from what the style, or an explicit size, implies.
 */
#include "ui/font.h"

#include <cmath>
#include <utility>

#include "ui/text_format.h"

namespace lumeno::ui {
namespace {

constexpr double kBodySize = 17;

// Headline is the only text style that is not regular by default.
FontWeight standardWeight(std::string_view textStyle) {
  return textStyle == "headline" ? FontWeight::semibold : FontWeight::regular;
}

Font style(std::string_view textStyle, double size) {
  return Font{size, standardWeight(textStyle), FontDesign::standard, textStyle};
}

}  // namespace

const char* name(FontWeight weight) {
  // Indexed by the enum's underlying value, so this order must match the declaration of
  // FontWeight.
  static constexpr const char* kNames[] = {"ultraLight", "thin", "light", "regular", "medium",
                                           "semibold",   "bold", "heavy", "black"};
  return kNames[std::to_underlying(weight)];
}

const char* name(FontDesign design) {
  static constexpr const char* kNames[] = {"default", "serif", "rounded", "monospaced"};
  return kNames[std::to_underlying(design)];
}

Font Font::system(double size, FontWeight weight, FontDesign design) {
  const bool isUsable = std::isfinite(size) && size > 0;
  // A NaN, infinite, zero or negative size becomes 17, the body size, and the text style stays
  // empty.
  return Font{isUsable ? size : kBodySize, weight, design, {}};
}

Font Font::largeTitle() {
  return style("largeTitle", 34);
}
Font Font::title() {
  return style("title", 28);
}
Font Font::title2() {
  return style("title2", 22);
}
Font Font::title3() {
  return style("title3", 20);
}
Font Font::headline() {
  return style("headline", kBodySize);
}
Font Font::subheadline() {
  return style("subheadline", 15);
}
Font Font::body() {
  return style("body", kBodySize);
}
Font Font::callout() {
  return style("callout", 16);
}
Font Font::footnote() {
  return style("footnote", 13);
}
Font Font::caption() {
  return style("caption", 12);
}
Font Font::caption2() {
  return style("caption2", 11);
}

Font Font::weighted(FontWeight newWeight) const {
  Font result = *this;
  result.weight = newWeight;
  return result;
}

std::string Font::describe() const {
  std::string text = textStyle.empty() ? numberText(size) : std::string(textStyle);
  // For an explicit size the text style is empty, so the expected weight is regular and
  // Font::system(14).bold() lists bold. Headline expects semibold, so headline().bold() gives
  // "headline, bold".
  if (weight != standardWeight(textStyle)) {
    text += ", ";
    text += name(weight);
  }
  if (design != FontDesign::standard) {
    text += ", ";
    text += name(design);
  }
  return text;
}

}  // namespace lumeno::ui
