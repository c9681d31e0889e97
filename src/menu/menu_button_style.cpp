/*
 * A named style that shrinks the label to kMenuButtonPressedScale while pressed, with a spring
 * animation.
 */
#include "menu/menu_button_style.h"

namespace lumeno::menu {

ui::ButtonStyle menuButtonStyle() {
  return {.name = "MenuButtonStyle",
          .pressedScale = kMenuButtonPressedScale,
          .animation = ui::Animation::spring(0.5, 1.0, 0)};
}

}  // namespace lumeno::menu
