#pragma once
// The press style of every menu button (child pages, back, input options): the label shrinks to
// 0.9 about its centre while pressed and springs back.

#include "ui/button_style.h"

namespace lumeno::menu {

inline constexpr double kMenuButtonPressedScale = 0.9;

ui::ButtonStyle menuButtonStyle();

}  // namespace lumeno::menu
