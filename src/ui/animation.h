#pragma once
// How a renderer moves from one frame to the next. Durations are in seconds.

#include <string>

namespace lumeno::ui {

struct Animation {
  enum class Curve { easeInOut, easeIn, easeOut, linear, spring };

  Curve curve = Curve::easeInOut;
  double duration = 0.35;        // timing curves
  double response = 0.55;        // spring: seconds for one period of the undamped oscillation
  double dampingFraction = 1.0;  // spring: 1 settles without overshoot, less bounces
  double blendDuration = 0;      // spring: seconds over which it takes over a running animation

  // The platform's default animation, used by withAnimation when none is named.
  static Animation standard() { return {}; }
  static Animation easeInOut(double seconds) { return {Curve::easeInOut, seconds}; }
  static Animation easeIn(double seconds) { return {Curve::easeIn, seconds}; }
  static Animation easeOut(double seconds) { return {Curve::easeOut, seconds}; }
  static Animation linear(double seconds) { return {Curve::linear, seconds}; }
  static Animation spring(double response = 0.55, double dampingFraction = 0.825,
                          double blendDuration = 0) {
    return {Curve::spring, 0, response, dampingFraction, blendDuration};
  }

  const char* curveName() const;
  // "default", "easeIn(0.2)", "spring(0.5, 1, 0)".
  std::string describe() const;

  friend bool operator==(const Animation&, const Animation&) = default;
};

}  // namespace lumeno::ui
