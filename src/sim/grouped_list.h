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
// A row that leads to another page; `detail`, when given, says what is chosen there.
ui::View linkRow(std::string title, ui::Action action, std::string id, std::string detail = {});
// A row with a title and a text field that takes the rest of the row.
ui::View fieldRow(std::string title, ui::View field);
// A row with a title (none: the value alone) and a value that cannot be changed here; a lock
// says so.
ui::View fixedRow(std::string title, std::string value, std::string id);
// A note between sections, in the footers' small type and in `color` (secondary text, or the
// failure colour when it says what went wrong).
ui::View sectionNote(std::string text, ui::Color color, std::string id);
// A row that is a button: its title in the tint colour, or greyed and inert when not enabled.
ui::View buttonRow(std::string title, ui::Action action, std::string id, bool isEnabled = true);
// A button row that loses what the user has (Clear): its title in the failure colour.
ui::View destructiveButtonRow(std::string title, ui::Action action, std::string id,
                              bool isEnabled = true);
// Asks before a destructive step: `question` ("Clear all history? …", read out as a notice),
// then `confirmTitle` in the failure colour (id "<id>.confirm") and "Cancel" ("<id>.cancel").
ui::View confirmationSection(std::string question, std::string confirmTitle, ui::Action confirm,
                             ui::Action cancel, const std::string& id);

}  // namespace lumeno::sim
