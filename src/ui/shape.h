#pragma once
// Outlines used to clip a view, or drawn as views of their own.

#include <string>

namespace lumeno::ui {

// Continuous corners blend into the straight sides (the platform's "squircle"); circular ones are
// quarter circles.
enum class CornerStyle { circular, continuous };

struct Shape {
  enum class Kind { rectangle, roundedRectangle, capsule, circle };

  Kind kind = Kind::rectangle;
  double cornerRadius = 0;  // points; rounded rectangles only
  CornerStyle cornerStyle = CornerStyle::circular;

  static Shape rectangle() { return {}; }
  // A negative or NaN radius reads as 0.
  static Shape roundedRectangle(double radius, CornerStyle style = CornerStyle::circular);
  static Shape capsule() { return {Kind::capsule}; }
  static Shape circle() { return {Kind::circle}; }

  const char* kindName() const;
  // "rectangle", "roundedRectangle(10, continuous)", "circle".
  std::string describe() const;

  friend bool operator==(const Shape&, const Shape&) = default;
};

const char* name(CornerStyle style);

}  // namespace lumeno::ui
