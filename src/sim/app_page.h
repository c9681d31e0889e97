#pragma once
// The frame of every screen outside the chat: a "< Chat" button that goes back (or back to the
// screen named by `backTitle`), a large title and the page's content, on the grouped background.

#include <string>
#include <vector>

#include "ui/modifier.h"
#include "ui/view.h"

namespace lumeno::sim {

ui::View appPage(std::string title, ui::View content, ui::Action back,
                 std::string backTitle = "Chat");

// A page reached from the containing app's settings: `sections` one under the other in a scroll
// view, and a back button to "Lumeno". `id` names the page.
ui::View settingsSubpage(std::string title, std::vector<ui::View> sections, ui::Action back,
                         std::string id);

}  // namespace lumeno::sim
