#include "sim/chat_app.h"

#include <utility>

#include "sim/phone_colors.h"
#include "ui/views.h"

namespace lumeno::sim {

namespace {

// The match's side of the conversation, as a dating app shows it before the user writes.
constexpr const char* kMatchName = "Emma";
constexpr const char* kMatchMessage = "Hey! I saw you like hiking too. Where did you go last?";
// The message field grows with its text up to five whole lines (body text, 17 points at 1.2 line
// height), then scrolls a line at a time. Its margins stand outside what scrolls, so a scrolled
// field shows no part of the lines above or below the ones in view.
constexpr double kFieldMargin = 8;
constexpr double kFieldLineHeight = 17 * 1.2;
constexpr int kFieldMaxLines = 5;
// The buttons beside the field stand as high as its first line, and stay by its last one.
constexpr double kBarItemHeight = 37;

// A message in a bubble with a tail at its lower corner on the sender's side: a round blob of the
// bubble's colour, carved by one of the screen's colour, under the bubble's corner.
ui::View bubble(std::string text, bool isMine) {
  const ui::Color fill = isMine ? colors::ownBubble() : ui::Color::systemGray5();
  const double side = isMine ? 1 : -1;
  auto body =
      ui::Text(std::move(text)) | ui::font(ui::Font::body()) |
      ui::foreground(isMine ? ui::Color::white() : ui::Color::primary()) | ui::lineLimit(0) |
      ui::padding({.top = 8, .leading = 12, .bottom = 8, .trailing = 12}) | ui::background(fill) |
      ui::clip(ui::Shape::roundedRectangle(18, ui::CornerStyle::continuous));
  auto tail = ui::ShapeView(ui::Shape::circle()) | ui::foreground(fill) | ui::frame(20, 20) |
              ui::offset(6 * side, 0);
  auto carve = ui::ShapeView(ui::Shape::circle()) | ui::foreground(colors::background()) |
               ui::frame(20, 20) | ui::offset(15 * side, -5);
  auto withTail = ui::ZStack({std::move(tail), std::move(carve), std::move(body)},
                             isMine ? ui::Alignment::bottomTrailing : ui::Alignment::bottomLeading);
  return isMine ? ui::HStack({ui::Spacer(48), std::move(withTail)})
                : ui::HStack({std::move(withTail), ui::Spacer(48)});
}

// The conversation's header: her picture (an initial in a grey circle) over her name.
ui::View header() {
  auto avatar = ui::ZStack({ui::ShapeView(ui::Shape::circle()) |
                                ui::foreground(ui::Color::rgb(142, 142, 147)),
                            ui::Text(std::string(1, kMatchName[0])) |
                                ui::font(ui::Font::system(20, ui::FontWeight::semibold)) |
                                ui::foreground(ui::Color::white())}) |
                ui::frame(44, 44);
  return ui::VStack({std::move(avatar), ui::Text(kMatchName) | ui::font(ui::Font::caption()) |
                                            ui::foreground(ui::Color::primary())},
                    {.spacing = 4}) |
         ui::padding({.top = 6, .bottom = 8}) | ui::frame({.maxWidth = ui::kInfinity}) |
         ui::background(colors::groupedBackground());
}

}  // namespace

ChatApp::ChatApp(platform::RunLoop& loop, std::string text, std::function<void(bool)> setFocus)
    : field_(loop, std::move(text)), setFocus_(std::move(setFocus)) {}

void ChatApp::send() {
  if (field_.text().empty()) return;
  sent_.push_back(field_.text());
  field_.setText("");
}

ui::View ChatApp::body(bool isFocused, bool showsInsertionPoint) {
  std::vector<ui::View> messages{bubble(kMatchMessage, false)};
  for (const auto& message : sent_) messages.push_back(bubble(message, true));

  const std::string& text = field_.text();
  ui::View fieldContent;
  if (isFocused && showsInsertionPoint) {
    fieldContent = ui::TextWithInsertionPoint(text, field_.insertionOffset());
    // The placeholder stays while the field is empty, the insertion point before it.
    if (text.empty()) {
      fieldContent = ui::ZStack(
          {ui::Text("Message") | ui::foreground(colors::secondaryText()), std::move(fieldContent)},
          ui::Alignment::leading);
    }
  } else if (text.empty()) {
    fieldContent = ui::Text("Message") | ui::foreground(colors::secondaryText());
  } else {
    fieldContent = ui::Text(text);
  }

  // The field is a capsule; the send button sits inside it, at its end, once there is text.
  std::vector<ui::View> inField{
      ui::ScrollView(
          fieldContent | ui::font(ui::Font::body()) | ui::lineLimit(0) |
              ui::padding({.leading = 14, .trailing = 6}) |
              ui::frame({.maxWidth = ui::kInfinity, .alignment = ui::Alignment::leading}),
          {.showsIndicators = false}) |
          ui::frame({.maxWidth = ui::kInfinity,
                     .maxHeight = kFieldMaxLines * kFieldLineHeight,
                     .alignment = ui::Alignment::leading}) |
          ui::foreground(ui::Color::primary()) | ui::onTap([this] { setFocus_(true); }) |
          ui::id(kChatFieldId) | ui::padding({.top = kFieldMargin, .bottom = kFieldMargin}),
  };
  if (!text.empty()) {
    inField.push_back(ui::Button(ui::Symbol("arrow.up.circle.fill") |
                                     ui::font(ui::Font::system(26)) |
                                     ui::foreground(colors::tint()),
                                 [this] { send(); }) |
                      ui::frame({.height = kBarItemHeight}) | ui::padding(ui::Edges::trailing, 4) |
                      ui::id("chat.send"));
  }
  auto field = ui::HStack(std::move(inField), {.alignment = ui::Alignment::bottom, .spacing = 0}) |
               ui::background(colors::cell()) |
               ui::clip(ui::Shape::roundedRectangle(18, ui::CornerStyle::continuous));

  // A tap on the conversation takes the focus from the field, and the keyboard goes.
  auto conversation =
      ui::ScrollView(ui::VStack(std::move(messages), {.spacing = 6}) | ui::padding(12),
                     {.keepsEndInSight = true}) |
      ui::onTap([this, isFocused] {
        if (isFocused) setFocus_(false);
      }) |
      ui::accessibilityLabel("Conversation") | ui::id("chat.messages");
  return ui::VStack(
             {
                 header(),
                 std::move(conversation),
                 ui::Spacer(0),
                 std::move(field) |
                     ui::padding({.top = 6, .leading = 12, .bottom = 6, .trailing = 12}) |
                     ui::background(colors::groupedBackground()),
             },
             {.spacing = 0}) |
         ui::background(colors::background()) | ui::id("chat");
}

}  // namespace lumeno::sim
