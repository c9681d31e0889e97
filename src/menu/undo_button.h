#pragma once
// The small Undo button of the keyboard: the symbol "arrow.uturn.backward" in a light grey box,
// pressed like every menu button. The menu shows it beside "Repeat Request", the home row for a
// moment after an Improve.

#include "ui/modifier.h"
#include "ui/view.h"

namespace lumeno::menu {

ui::View undoButton(ui::Action action);

}  // namespace lumeno::menu
