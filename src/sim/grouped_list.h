#pragma once
// The rows and sections of the phone's grouped lists (settings pages): rounded sections on the
// grouped background, rows split by inset separators, a caption above and a note below.

#include <string>
#include <vector>

#include "ui/modifier.h"
#include "ui/view.h"

namespace lumeno::sim {

ui::View groupedSection(std::string header, std::vector<ui::View> rows, std::string footer = {});

// A row with a title and a switch; a tap anywhere on it flips the switch.
ui::View switchRow(std::string title, bool isOn, ui::Action action, std::string id);
// A row with a title and a checkmark when chosen.
ui::View checkRow(std::string title, bool isChecked, ui::Action action, std::string id);
// A row that leads to another page.
ui::View linkRow(std::string title, ui::Action action, std::string id);

}  // namespace lumeno::sim
