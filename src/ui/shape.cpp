/*
 * Builds shapes, keeps a usable corner radius, and names and describes each shape for outlines.
 */
#include "ui/shape.h"

#include <cmath>
#include <utility>

#include "ui/text_format.h"

namespace lumeno::ui {

Shape Shape::roundedRectangle(double radius, CornerStyle style) {
  // isfinite also rejects infinities, so an infinite radius reads as 0 too.
  const bool isUsable = std::isfinite(radius) && radius > 0;
  return {Kind::roundedRectangle, isUsable ? radius : 0, style};
}

const char* Shape::kindName() const {
  static constexpr const char* kNames[] = {"rectangle", "roundedRectangle", "capsule", "circle"};
  // The name is taken from a table indexed by the enum value, so the table's order has to match
  // Kind.
  return kNames[std::to_underlying(kind)];
}

std::string Shape::describe() const {
  std::string text = kindName();
  if (kind == Kind::roundedRectangle) {
    text += concat({"(", numberText(cornerRadius), ", ", name(cornerStyle), ")"});
  }
  return text;
}

const char* name(CornerStyle style) {
  // Any style other than continuous reads "circular".
  return style == CornerStyle::continuous ? "continuous" : "circular";
}

}  // namespace lumeno::ui
