/*
 * Builds the keyboard's Undo button: a back-arrow symbol in a 32 by 32 light grey box, styled as a
 * menu button and given the id "undo".
 */
#include "menu/undo_button.h"

#include <utility>

#include "menu/menu_button_style.h"
#include "ui/views.h"

namespace lumeno::menu {

ui::View undoButton(ui::Action action) {
  // The clip comes after the background, so the grey box itself gets the rounded corners of radius
  // 8.
  ui::View label = ui::Symbol("arrow.uturn.backward") | ui::font(ui::Font::system(14)) |
                   ui::foreground(ui::Color::black()) | ui::frame(32, 32) |
                   ui::background(ui::Color::lightGray()) |
                   ui::clip(ui::Shape::roundedRectangle(8, ui::CornerStyle::continuous));
  return ui::Button(std::move(label), std::move(action)) | ui::buttonStyle(menuButtonStyle()) |
         ui::id("undo");
}

}  // namespace lumeno::menu
