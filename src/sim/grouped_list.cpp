/*
 * Builds the grouped-list rows and sections for the phone's settings-style pages. Row builders
 * share one cell layout: 16-point insets, a minimum height of 44 points, and the cell colour.
 * `groupedSection` stacks rows with separators into a rounded card, with optional captions above
 * and below. Each tappable or fixed row carries an id that taps and lookups can find.
 */
#include "sim/grouped_list.h"

#include <utility>
#include <vector>

#include "sim/phone_colors.h"
#include "ui/views.h"

namespace lumeno::sim {

namespace {

// This is the minimum height of every cell; a row's content can make it taller but never shorter.
constexpr double kRowHeight = 44;
constexpr double kInset = 16;
// The titles beside fields and fixed values line up in one column, wide enough for the longest
// ("First name" in the body font is about 86 points).
constexpr double kTitleWidth = 100;

// This function builds the cell without its background so that `tintedButtonRow` can put the cell
// colour outside the button. `cellLayout` adds the background directly.
ui::View cellContent(std::vector<ui::View> items) {
  return ui::HStack(std::move(items)) | ui::padding({.leading = kInset, .trailing = kInset}) |
         ui::frame({.maxWidth = ui::kInfinity, .minHeight = kRowHeight});
}

ui::View cellLayout(std::vector<ui::View> items) {
  return cellContent(std::move(items)) | ui::background(colors::cell());
}

ui::View columnTitle(std::string title) {
  return ui::Text(std::move(title)) | ui::font(ui::Font::body()) |
         ui::foreground(ui::Color::primary()) | ui::lineLimit(1) |
         ui::frame({.width = kTitleWidth, .alignment = ui::Alignment::leading});
}

ui::View row(std::string title, ui::View accessory, ui::Action action, std::string id) {
  return ui::Button(cellLayout({ui::Text(std::move(title)) | ui::font(ui::Font::body()) |
                                    ui::foreground(ui::Color::primary()),
                                ui::Spacer(), std::move(accessory)}),
                    std::move(action)) |
         ui::id(std::move(id));
}

ui::View caption(std::string text) {
  return ui::Text(std::move(text)) | ui::font(ui::Font::footnote()) |
         ui::foreground(colors::secondaryText()) | ui::lineLimit(0) |
         ui::frame({.maxWidth = ui::kInfinity, .alignment = ui::Alignment::leading}) |
         ui::padding({.leading = kInset, .trailing = kInset});
}

}  // namespace

// Separators go only between rows, so three rows become five views. Each separator line is inset
// 16 points from the leading edge. Its cell-coloured background fills the gap to the left so the
// line appears to start at the text.
ui::View groupedSection(std::string header, std::vector<ui::View> rows, std::string footer) {
  std::vector<ui::View> separated;
  for (auto& item : rows) {
    if (!separated.empty()) {
      separated.push_back(
          ui::HStack({ui::Fill(colors::separator()) | ui::frame({.height = 1})}, {.spacing = 0}) |
          ui::padding({.leading = kInset}) | ui::background(colors::cell()));
    }
    separated.push_back(std::move(item));
  }
  std::vector<ui::View> parts;
  // An empty header or footer adds no caption at all, so no empty space is reserved.
  if (!header.empty()) parts.push_back(caption(std::move(header)));
  parts.push_back(ui::VStack(std::move(separated), {.spacing = 0}) |
                  ui::clip(ui::Shape::roundedRectangle(10, ui::CornerStyle::continuous)));
  if (!footer.empty()) parts.push_back(caption(std::move(footer)));
  return ui::VStack(std::move(parts), {.alignment = ui::Alignment::leading, .spacing = 6}) |
         ui::padding({.leading = kInset, .trailing = kInset});
}

// The 27-point knob moves 10 points either side of the centre of a 51-point capsule: right when
// on, left when off. The animation on the stack animates the change between the two states.
ui::View switchRow(std::string title, bool isOn, ui::Action action, std::string id) {
  constexpr double kTravel = 10;
  const auto knob = ui::ShapeView(ui::Shape::circle()) | ui::foreground(ui::Color::white()) |
                    ui::frame(27, 27) |
                    ui::shadow({.color = ui::Color::black().opacity(0.2), .radius = 4, .y = 2}) |
                    ui::offset(isOn ? kTravel : -kTravel, 0);
  const auto toggle =
      ui::ZStack({ui::ShapeView(ui::Shape::capsule()) |
                      ui::foreground(isOn ? colors::switchOn() : colors::switchOff()),
                  knob}) |
      ui::frame(51, 31) | ui::animation(ui::Animation::standard());
  return row(std::move(title), toggle, std::move(action), std::move(id));
}

ui::View checkRow(std::string title, bool isChecked, ui::Action action, std::string id) {
  // Drawn unseen when not checked, so the row says it can be checked (a screen reader hears "not
  // checked") and keeps its width either way.
  auto mark = ui::Symbol("checkmark") | ui::font(ui::Font::body().bold()) |
              ui::foreground(colors::tint()) | ui::opacity(isChecked ? 1 : 0);
  return row(std::move(title), std::move(mark), std::move(action), std::move(id));
}

// When `detail` is not empty, it is placed just before the chevron, 6 points apart. Both sit after
// the spacer, on the trailing side.
ui::View linkRow(std::string title, ui::Action action, std::string id, std::string detail) {
  auto chevron = ui::Symbol("chevron.right") | ui::font(ui::Font::footnote().bold()) |
                 ui::foreground(colors::secondaryText());
  if (!detail.empty()) {
    chevron = ui::HStack({ui::Text(std::move(detail)) | ui::font(ui::Font::body()) |
                              ui::foreground(colors::secondaryText()) | ui::lineLimit(1),
                          std::move(chevron)},
                         {.spacing = 6});
  }
  return row(std::move(title), std::move(chevron), std::move(action), std::move(id));
}

ui::View fieldRow(std::string title, ui::View field) {
  return cellLayout({columnTitle(std::move(title)),
                     std::move(field) | ui::font(ui::Font::body()) |
                         ui::foreground(ui::Color::primary()) |
                         ui::frame({.maxWidth = ui::kInfinity, .minHeight = kRowHeight})});
}

// An empty title leaves out the title column, so the value starts at the cell's inset. The lock
// symbol marks the value as one that cannot be edited here.
ui::View fixedRow(std::string title, std::string value, std::string id) {
  std::vector<ui::View> items;
  if (!title.empty()) items.push_back(columnTitle(std::move(title)));
  items.push_back(ui::Text(std::move(value)) | ui::font(ui::Font::body()) |
                  ui::foreground(colors::secondaryText()) | ui::lineLimit(1) |
                  ui::frame({.maxWidth = ui::kInfinity, .alignment = ui::Alignment::leading}));
  items.push_back(ui::Symbol("lock.fill") | ui::font(ui::Font::footnote()) |
                  ui::foreground(colors::secondaryText()));
  return cellLayout(std::move(items)) | ui::id(std::move(id));
}

namespace {

// A disabled row is a plain cell with no Button, so it cannot be tapped. It keeps its id so it can
// still be found on screen. An enabled row applies the cell colour around the button rather than
// inside it.
ui::View tintedButtonRow(std::string title, ui::Color tint, ui::Action action, std::string id,
                         bool isEnabled) {
  // A disabled button is drawn in the secondary text colour rather than paled, so that it still
  // reads (the cell around it keeps its colour).
  auto label = ui::Text(std::move(title)) | ui::font(ui::Font::body()) |
               ui::foreground(isEnabled ? tint : colors::secondaryText());
  if (!isEnabled) {
    return cellLayout({std::move(label), ui::Spacer()}) | ui::id(std::move(id));
  }
  auto button = ui::Button(cellContent({std::move(label), ui::Spacer()}), std::move(action)) |
                ui::id(std::move(id));
  return ui::VStack({std::move(button)}, {.spacing = 0}) | ui::background(colors::cell());
}

}  // namespace

ui::View buttonRow(std::string title, ui::Action action, std::string id, bool isEnabled) {
  return tintedButtonRow(std::move(title), colors::tint(), std::move(action), std::move(id),
                         isEnabled);
}

ui::View destructiveButtonRow(std::string title, ui::Action action, std::string id,
                              bool isEnabled) {
  return tintedButtonRow(std::move(title), colors::failureText(), std::move(action), std::move(id),
                         isEnabled);
}

// Every id comes from `id`: "<id>.question", "<id>.confirm" and "<id>.cancel". The section has no
// header or footer. The question is marked as a status notice for accessibility.
ui::View confirmationSection(std::string question, std::string confirmTitle, ui::Action confirm,
                             ui::Action cancel, const std::string& id) {
  ui::View asked = ui::Text(std::move(question)) | ui::font(ui::Font::body()) |
                   ui::foreground(ui::Color::primary()) | ui::lineLimit(0) |
                   ui::frame({.maxWidth = ui::kInfinity, .alignment = ui::Alignment::leading}) |
                   ui::padding({.top = 11, .leading = kInset, .bottom = 11, .trailing = kInset}) |
                   ui::background(colors::cell()) | ui::id(id + ".question") |
                   ui::accessibilityNotice(ui::NoticeKind::status);
  return groupedSection(
      "", {std::move(asked),
           destructiveButtonRow(std::move(confirmTitle), std::move(confirm), id + ".confirm"),
           buttonRow("Cancel", std::move(cancel), id + ".cancel")});
}

// The 32-point padding matches the text inside cells: the section's 16-point padding plus the
// cell's 16-point inset. This lines the note up with the row titles above it.
ui::View sectionNote(std::string text, ui::Color color, std::string id) {
  return ui::Text(std::move(text)) | ui::font(ui::Font::footnote()) | ui::foreground(color) |
         ui::lineLimit(0) |
         ui::frame({.maxWidth = ui::kInfinity, .alignment = ui::Alignment::leading}) |
         ui::padding({.leading = 32, .trailing = 32}) | ui::id(std::move(id));
}

}  // namespace lumeno::sim
