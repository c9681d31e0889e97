/*
 * Draws the phone's home screen: a row of three app icons on a wallpaper that changes with light
 * and dark appearance, each icon a button that hands its screen to the `open` callback.
 */
#include "sim/springboard.h"

#include <string>
#include <utility>
#include <vector>

#include "ui/views.h"

namespace lumeno::sim {

namespace {

// One icon: its label, symbol name, tile color, the screen it opens and its view id.
struct AppIcon {
  const char* title;
  const char* symbol;
  ui::Color color;
  Screen screen;
  const char* id;
};

ui::View icon(const AppIcon& app, const std::function<void(Screen)>& open) {
  // The screen is copied out so the button's action holds its own copy of it and of `open`, not a
  // reference into the array that goes away when springboard returns.
  const Screen screen = app.screen;
  return ui::Button(
             ui::VStack({ui::Symbol(app.symbol) | ui::font(ui::Font::system(30)) |
                             ui::foreground(ui::Color::white()) | ui::frame(62, 62) |
                             ui::background(app.color) |
                             ui::clip(ui::Shape::roundedRectangle(14, ui::CornerStyle::continuous)),
                         ui::Text(app.title) | ui::font(ui::Font::caption()) |
                             ui::foreground(ui::Color::white()) | ui::lineLimit(1)},
                        {.spacing = 6}) |
                 ui::frame({.width = 76}),
             [open, screen] { open(screen); }) |
         ui::id(app.id);
}

}  // namespace

ui::View springboard(const std::function<void(Screen)>& open) {
  const AppIcon apps[] = {
      {"Messages", "message.fill", ui::Color::rgb(36, 138, 61), Screen::chat, "app.chat"},
      {"Lumeno", "keyboard", ui::Color::rgb(137, 68, 171), Screen::containingSettings,
       "app.lumeno"},
      {"Settings", "gearshape", ui::Color::rgb(99, 99, 102), Screen::systemSettings,
       "app.settings"},
  };
  std::vector<ui::View> row;
  for (const auto& app : apps) row.push_back(icon(app, open));
  // The trailing spacer pushes the icons to the leading edge.
  row.push_back(ui::Spacer());
  // A dusk wallpaper in both appearances: white titles read on it either way.
  return ui::VStack({ui::HStack(std::move(row), {.alignment = ui::Alignment::top, .spacing = 18}),
                     ui::Spacer()}) |
         ui::padding({.top = 24, .leading = 24, .bottom = 24, .trailing = 24}) |
         ui::frame({.maxWidth = ui::kInfinity, .maxHeight = ui::kInfinity}) |
         ui::background(ui::Color::dynamic({46, 58, 110}, {20, 24, 48})) | ui::id("springboard");
}

}  // namespace lumeno::sim
