#pragma once
// How a button reacts to a press. Only data: the renderer that draws the press animates it.

#include <optional>
#include <string>

#include "ui/animation.h"

namespace lumeno::ui {

struct ButtonStyle {
  std::string name = "automatic";  // shown in outlines
  double pressedScale = 1.0;       // label scale while pressed, about its centre
  std::optional<Animation> animation =
      std::nullopt;  // how the scale follows the press; none = instant

  friend bool operator==(const ButtonStyle&, const ButtonStyle&) = default;
};

}  // namespace lumeno::ui
