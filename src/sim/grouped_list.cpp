#include "sim/grouped_list.h"

#include <utility>

#include "sim/phone_colors.h"
#include "ui/views.h"

namespace lumeno::sim {

namespace {

constexpr double kRowHeight = 44;
constexpr double kInset = 16;

ui::View row(std::string title, ui::View accessory, ui::Action action, std::string id) {
  return ui::Button(ui::HStack({ui::Text(std::move(title)) | ui::font(ui::Font::body()) |
                                    ui::foreground(ui::Color::primary()),
                                ui::Spacer(), std::move(accessory)}) |
                        ui::padding({.leading = kInset, .trailing = kInset}) |
                        ui::frame({.maxWidth = ui::kInfinity, .minHeight = kRowHeight}) |
                        ui::background(colors::cell()),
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
  if (!header.empty()) parts.push_back(caption(std::move(header)));
  parts.push_back(ui::VStack(std::move(separated), {.spacing = 0}) |
                  ui::clip(ui::Shape::roundedRectangle(10, ui::CornerStyle::continuous)));
  if (!footer.empty()) parts.push_back(caption(std::move(footer)));
  return ui::VStack(std::move(parts), {.alignment = ui::Alignment::leading, .spacing = 6}) |
         ui::padding({.leading = kInset, .trailing = kInset});
}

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
  auto mark = isChecked ? ui::Symbol("checkmark") | ui::font(ui::Font::body().bold()) |
                              ui::foreground(colors::tint())
                        : ui::EmptyView();
  return row(std::move(title), std::move(mark), std::move(action), std::move(id));
}

ui::View linkRow(std::string title, ui::Action action, std::string id) {
  return row(std::move(title),
             ui::Symbol("chevron.right") | ui::font(ui::Font::footnote().bold()) |
                 ui::foreground(colors::secondaryText()),
             std::move(action), std::move(id));
}

}  // namespace lumeno::sim
