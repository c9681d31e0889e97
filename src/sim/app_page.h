#pragma once
// The frame of every screen outside the chat: a "< Chat" button that goes back (or back to the
// page named by `backTitle`), a large title and the page's content, on the grouped background.

#include <string>

#include "ui/modifier.h"
#include "ui/view.h"

namespace lumeno::sim {

ui::View appPage(std::string title, ui::View content, ui::Action back,
                 std::string backTitle = "Chat");

}  // namespace lumeno::sim
