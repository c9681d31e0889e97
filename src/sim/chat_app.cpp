#include "sim/chat_app.h"

#include <utility>

#include "platform/unicode_text.h"
#include "sim/phone_colors.h"
#include "ui/views.h"

namespace lumeno::sim {

namespace {

// The match's side of the conversation, as a dating app shows it before the user writes.
constexpr const char* kMatchName = "Emma";
constexpr const char* kMatchMessage = "Hey! I saw you like hiking too. Where did you go last?";
// The message field grows with its text up to about five lines, then scrolls.
constexpr double kFieldMaxHeight = 120;
// The buttons beside the field stand as high as its first line, and stay by its last one.
constexpr double kBarItemHeight = 37;

ui::View bubble(std::string text, bool isMine) {
  auto body = ui::Text(std::move(text)) | ui::font(ui::Font::body()) |
              ui::foreground(isMine ? ui::Color::white() : ui::Color::primary()) |
              ui::lineLimit(0) |
              ui::padding({.top = 8, .leading = 12, .bottom = 8, .trailing = 12}) |
              ui::background(isMine ? colors::ownBubble() : ui::Color::systemGray5()) |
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

ui::View ChatApp::body(bool isFocused, bool showsInsertionPoint) {
  std::vector<ui::View> messages{bubble(kMatchMessage, false)};
  for (const auto& message : sent_) messages.push_back(bubble(message, true));

  const std::string& text = field_.text();
  ui::View fieldContent;
  if (isFocused && showsInsertionPoint) {
    fieldContent =
        ui::TextWithInsertionPoint(text, platform::graphemeOffset(text, field_.insertionPoint()));
  } else if (text.empty()) {
    fieldContent = ui::Text("Message") | ui::foreground(colors::secondaryText());
  } else {
    fieldContent = ui::Text(text);
  }

  std::vector<ui::View> bar{
      ui::ScrollView(
          fieldContent | ui::font(ui::Font::body()) | ui::lineLimit(0) |
              ui::padding({.top = 8, .leading = 12, .bottom = 8, .trailing = 12}) |
              ui::frame({.maxWidth = ui::kInfinity, .alignment = ui::Alignment::leading}),
          {.showsIndicators = false}) |
          ui::frame({.maxWidth = ui::kInfinity,
                     .maxHeight = kFieldMaxHeight,
                     .alignment = ui::Alignment::leading}) |
          ui::foreground(ui::Color::primary()) | ui::background(colors::cell()) |
          ui::clip(ui::Shape::roundedRectangle(18, ui::CornerStyle::continuous)) |
          ui::onTap([this] { setFocus_(true); }) | ui::id(kChatFieldId),
      ui::Button(ui::Symbol("arrow.up.circle.fill") | ui::font(ui::Font::system(28)) |
                     ui::foreground(colors::tint()),
                 [this] { send(); }) |
          ui::frame({.height = kBarItemHeight}) | ui::id("chat.send"),
  };
  if (isFocused) {
    bar.push_back(ui::Button(ui::Text("Done") | ui::font(ui::Font::body().bold()) |
                                 ui::foreground(colors::tint()),
                             [this] { setFocus_(false); }) |
                  ui::frame({.height = kBarItemHeight}) | ui::id("chat.done"));
  }

  return ui::VStack(
             {
                 ui::Text(kMatchName) | ui::font(ui::Font::headline()) |
                     ui::foreground(ui::Color::primary()) | ui::padding(12) |
                     ui::frame({.maxWidth = ui::kInfinity}) |
                     ui::background(colors::groupedBackground()),
                 ui::ScrollView(ui::VStack(std::move(messages)) | ui::padding(12)),
                 ui::Spacer(0),
                 ui::HStack(std::move(bar), {.alignment = ui::Alignment::bottom}) | ui::padding(8) |
                     ui::background(colors::groupedBackground()),
             },
             {.spacing = 0}) |
         ui::background(colors::background()) | ui::id("chat");
}

}  // namespace lumeno::sim
