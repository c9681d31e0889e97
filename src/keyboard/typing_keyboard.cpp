#include "keyboard/typing_keyboard.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "ui/views.h"

namespace lumeno::keyboard {

namespace {

// The phone keyboard's colours: a gray board, white character keys, darker modifier keys.
ui::Color boardColor() {
  return ui::Color::dynamic({209, 211, 217}, {43, 43, 43});
}
ui::Color characterKeyColor() {
  return ui::Color::dynamic({255, 255, 255}, {107, 107, 107});
}
ui::Color modifierKeyColor() {
  return ui::Color::dynamic({171, 176, 188}, {70, 70, 70});
}

constexpr double kKeySpacing = 6;
constexpr double kRowSpacing = 11;
constexpr double kKeyCornerRadius = 5;

std::string upperCase(std::string text) {
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

bool isModifier(const Key& key) {
  return key.role != KeyRole::character && key.role != KeyRole::space;
}

ui::View keyLabel(const Key& key, ShiftState shift) {
  switch (key.role) {
    case KeyRole::shift:
      return ui::Symbol(shift == ShiftState::locked ? "capslock.fill"
                        : shift == ShiftState::once ? "shift.fill"
                                                    : "shift") |
             ui::font(ui::Font::system(18));
    case KeyRole::deleteBackward:
      return ui::Symbol("delete.left") | ui::font(ui::Font::system(18));
    case KeyRole::character:
      return ui::Text(shift == ShiftState::off ? key.label : upperCase(key.label)) |
             ui::font(ui::Font::system(22, ui::FontWeight::light));
    case KeyRole::layerSwitch:
    case KeyRole::space:
    case KeyRole::newline:
      break;
  }
  return ui::Text(key.label) | ui::font(ui::Font::system(16));
}

}  // namespace

ui::View TypingKeyboard::body() {
  std::vector<ui::View> rows;
  for (const auto& row : keyRows(layer_)) {
    std::vector<ui::View> keys;
    for (const auto& key : row) {
      const bool isLastOfWideRow = key.role == KeyRole::deleteBackward;
      if (isLastOfWideRow) keys.push_back(ui::Spacer(0));
      auto face = keyLabel(key, shift_) | ui::foreground(ui::Color::primary()) |
                  ui::frame({.width = key.width,
                             .height = kKeyHeight,
                             .maxWidth = key.width ? std::nullopt : std::optional(ui::kInfinity)}) |
                  ui::background(isModifier(key) ? modifierKeyColor() : characterKeyColor()) |
                  ui::clip(ui::Shape::roundedRectangle(kKeyCornerRadius)) |
                  ui::shadow({.color = ui::Color::black().opacity(0.3), .radius = 0, .y = 1});
      keys.push_back(ui::Button(std::move(face), [this, key] { press(key); }) | ui::id(key.id));
      if (key.role == KeyRole::shift) keys.push_back(ui::Spacer(0));
    }
    rows.push_back(ui::HStack(std::move(keys), {.spacing = kKeySpacing}));
  }
  return ui::VStack(std::move(rows), {.spacing = kRowSpacing}) |
         ui::padding({.top = 8, .leading = 3, .bottom = 4, .trailing = 3}) |
         ui::frame({.maxWidth = ui::kInfinity}) | ui::background(boardColor()) |
         ui::id("typingKeyboard");
}

void TypingKeyboard::press(const Key& key) {
  auto& proxy = context_->textDocumentProxy();
  switch (key.role) {
    case KeyRole::character:
      proxy.insertText(shift_ == ShiftState::off ? key.text : upperCase(key.text));
      if (shift_ == ShiftState::once) shift_ = ShiftState::off;
      break;
    case KeyRole::space:
    case KeyRole::newline:
      proxy.insertText(key.text);
      break;
    case KeyRole::deleteBackward:
      proxy.deleteBackward();
      break;
    case KeyRole::shift:
      pressShift();
      break;
    case KeyRole::layerSwitch:
      layer_ = key.target;
      shift_ = ShiftState::off;
      break;
  }
}

void TypingKeyboard::pressShift() {
  auto* loop = platform::RunLoop::current();
  const auto now = loop ? std::optional(loop->now()) : std::nullopt;
  const bool isDoubleTap = shift_ == ShiftState::once && now && lastShiftTap_ &&
                           *now - *lastShiftTap_ <= kCapsLockDoubleTap;
  lastShiftTap_ = now;
  if (isDoubleTap) {
    shift_ = ShiftState::locked;
  } else {
    shift_ = shift_ == ShiftState::off ? ShiftState::once : ShiftState::off;
  }
}

}  // namespace lumeno::keyboard
