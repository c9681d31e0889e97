#include "sim/chat_app.h"

#include <utility>

#include "platform/unicode_text.h"
#include "ui/views.h"

namespace lumeno::sim {

namespace {

// The match's side of the conversation, as a dating app shows it before the user writes.
constexpr const char* kMatchName = "Emma";
constexpr const char* kMatchMessage = "Hey! I saw you like hiking too. Where did you go last?";

ui::View bubble(std::string text, bool isMine) {
  auto body = ui::Text(std::move(text)) | ui::font(ui::Font::body()) |
              ui::foreground(isMine ? ui::Color::white() : ui::Color::primary()) |
              ui::padding({.top = 8, .leading = 12, .bottom = 8, .trailing = 12}) |
              ui::background(isMine ? ui::Color::blue() : ui::Color::systemGray5()) |
              ui::clip(ui::Shape::roundedRectangle(18, ui::CornerStyle::continuous));
  return isMine ? ui::HStack({ui::Spacer(40), body}) : ui::HStack({body, ui::Spacer(40)});
}

}  // namespace

ChatApp::ChatApp(platform::RunLoop& loop, std::string text, std::function<void(bool)> setFocus)
    : field_(loop, std::move(text)), setFocus_(std::move(setFocus)) {}

void ChatApp::send() {
  if (field_.text().empty()) return;
  sent_.push_back(field_.text());
  field_.setText("");
}

ui::View ChatApp::body(bool isFocused) {
  std::vector<ui::View> messages{bubble(kMatchMessage, false)};
  for (const auto& message : sent_) messages.push_back(bubble(message, true));

  const std::string& text = field_.text();
  ui::View fieldContent;
  if (text.empty() && !isFocused) {
    fieldContent = ui::Text("Message") | ui::foreground(ui::Color::gray());
  } else if (isFocused) {
    const auto split = platform::graphemeOffset(text, field_.insertionPoint());
    fieldContent = ui::HStack({ui::Text(text.substr(0, split)),
                               ui::Fill(ui::Color::blue()) | ui::frame(2, 20) | ui::id("caret"),
                               ui::Text(text.substr(split))},
                              {.spacing = 0});
  } else {
    fieldContent = ui::Text(text);
  }

  std::vector<ui::View> bar{
      fieldContent | ui::lineLimit(5) |
          ui::padding({.top = 8, .leading = 12, .bottom = 8, .trailing = 12}) |
          ui::frame({.maxWidth = ui::kInfinity, .alignment = ui::Alignment::leading}) |
          ui::background(ui::Color::white()) |
          ui::clip(ui::Shape::roundedRectangle(18, ui::CornerStyle::continuous)) |
          ui::onTap([this] { setFocus_(true); }) | ui::id(kChatFieldId),
      ui::Button(ui::Symbol("arrow.up.circle.fill") | ui::font(ui::Font::system(28)) |
                     ui::foreground(ui::Color::blue()),
                 [this] { send(); }) |
          ui::id("chat.send"),
  };
  if (isFocused) {
    bar.push_back(ui::Button("Done", [this] { setFocus_(false); }) | ui::id("chat.done"));
  }

  return ui::VStack(
             {
                 ui::Text(kMatchName) | ui::font(ui::Font::headline()) | ui::padding(12) |
                     ui::frame({.maxWidth = ui::kInfinity}) |
                     ui::background(ui::Color::secondarySystemBackground()),
                 ui::ScrollView(ui::VStack(std::move(messages)) | ui::padding(12)),
                 ui::Spacer(0),
                 ui::HStack(std::move(bar)) | ui::padding(8) |
                     ui::background(ui::Color::secondarySystemBackground()),
             },
             {.spacing = 0}) |
         ui::id("chat");
}

}  // namespace lumeno::sim
