#pragma once
// What the system tells every view of a host: today only the light or dark appearance.

#include "ui/color.h"

namespace lumeno::ui {

struct Environment {
  Appearance appearance = Appearance::light;

  friend bool operator==(const Environment&, const Environment&) = default;
};

}  // namespace lumeno::ui
