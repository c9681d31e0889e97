#pragma once
// The phone's springboard (the phone's own home screen, not the keyboard's): the icons of the chat
// app, the containing app and Settings. The home indicator leads here from any app, so every app
// stays reachable whatever the keyboard shows.

#include <functional>

#include "sim/screen.h"
#include "ui/view.h"

namespace lumeno::sim {

ui::View springboard(const std::function<void(Screen)>& open);

}  // namespace lumeno::sim
