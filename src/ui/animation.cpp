/*
 * Turns an Animation into short text: its curve's name, or the curve with its timing.
 */
#include "ui/animation.h"

#include <utility>

#include "ui/text_format.h"

namespace lumeno::ui {

const char* Animation::curveName() const {
  static constexpr const char* kNames[] = {"easeInOut", "easeIn", "easeOut", "linear", "spring"};
  // The names must keep the enum's declaration order, since the curve's underlying value indexes
  // them.
  return kNames[std::to_underlying(curve)];
}

std::string Animation::describe() const {
  // Every field is compared, so easeInOut(0.35) also reads as "default".
  if (*this == standard()) return "default";
  if (curve == Curve::spring) {
    return concat({"spring(", numberText(response), ", ", numberText(dampingFraction), ", ",
                   numberText(blendDuration), ")"});
  }
  return concat({curveName(), "(", numberText(duration), ")"});
}

}  // namespace lumeno::ui
