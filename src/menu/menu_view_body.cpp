// What the menu shows: the menu row chosen by four rules, and the explanation card under it.

#include <algorithm>
#include <utility>

#include "keyboard/keyboard_view_controller.h"
#include "keyboard/shared_settings.h"
#include "keyboard/typing_keyboard.h"
#include "menu/host_field_state.h"
#include "menu/menu_button_style.h"
#include "menu/menu_view.h"
#include "menu/suggestion_texts.h"
#include "menu/undo_button.h"
#include "ui/transaction.h"
#include "ui/views.h"

namespace lumeno::menu {

using namespace lumeno::ui;
using catalogue::ConditionalPageData;
using catalogue::ConversationOpenerType;

namespace {

constexpr double kRowSpacing = 8;

// The most the suggestions, a failure's line and the explanation card under the row may take
// before they scroll, in points: with the keys (about 215) and the row, the keyboard leaves a
// 763-point screen the chat's header, a five-line message field and four lines of conversation.
constexpr double kBelowRowMaxHeight = 190;

// What the spinner says while an answer is on its way.
constexpr std::string_view kWritingCaption = "Writing…";

Shape continuousCorners(double radius) {
  return Shape::roundedRectangle(radius, CornerStyle::continuous);
}

View emptySpace(double width) {
  return Spacer() | frame({.width = width});
}

// Both options' titles do not fit one line beside each other on a 390-point phone: each may take
// a second line, as the child buttons do, rather than being cut.
View inputOptionButton(const char* symbol, const char* title, Action action) {
  View label =
      HStack({Symbol(symbol) | font(Font::system(16)) | foreground(Color::black()),
              Text(title) | font(Font::system(14, FontWeight::bold)) | foreground(Color::black()) |
                  lineLimit(2) | multilineTextAlignment(TextAlignment::leading)},
             {.spacing = 4}) |
      padding(8) | background(Color::lightGray()) | clip(continuousCorners(10));
  return Button(std::move(label), std::move(action)) | buttonStyle(menuButtonStyle());
}

// Suggestions are stacked under the answer row as a phone's quick replies are, each as wide as
// the keyboard and at most this many lines; a longer one ends in "…" and is shown whole in the
// message field when picked (and, on the page, in place while pointed at or focused).
constexpr int kSuggestionLines = 2;
constexpr double kSuggestionSpacing = 6;
constexpr double kSuggestionPadding = 8;
// While the explanation card (150 points) shows under them, the chips take one line each and
// less padding, so that the keyboard leaves the chat above it several lines: with two-line chips
// and the card, a 390 x 844 phone kept under 30 points of conversation.
constexpr int kSuggestionLinesBesideCard = 1;
constexpr double kSuggestionSpacingBesideCard = 4;
constexpr double kSuggestionPaddingBesideCard = 5;

// A chip stands out from the keyboard's backdrop in both appearances: white on light grey, a
// lighter grey on dark grey (WCAG AA for its text in both). The picked one is blue with white
// text at 5.6:1.
// Text at WCAG AA (4.5:1) in the named colour, in the shade of it that reads on `surface`.
Color readableOn(const Color& text, const Color& surface) {
  return text.contrasting(surface, 4.5);
}

// A chip's surface stands out from the keyboard's board in both appearances (1.4:1 at least).
Color chipSurface(const Color& surface) {
  return surface.contrasting(keyboard::boardColor(), 1.4);
}

Color suggestionSurface() {
  return Color::dynamic({0xFF, 0xFF, 0xFF}, {0x4A, 0x4A, 0x4C});
}
Color pickedSuggestionSurface() {
  return Color::dynamic({0x00, 0x60, 0xDF}, {0x00, 0x60, 0xDF});
}

}  // namespace

View MenuView::body(const Environment& environment) const {
  // What shows under the row (suggestions, a failure's line, the explanation card) scrolls
  // inside a height of its own, so the keyboard never grows over the conversation above it.
  // The card alone fits that height, so it stays a plain part of the stack.
  std::vector<View> below;
  if (std::optional<View> chips = suggestionStack()) below.push_back(*std::move(chips));
  if (std::optional<View> notice = noticeLine()) below.push_back(*std::move(notice));
  std::optional<View> card;
  if (auto digest = visibleHintDigest()) card = explanationCard(*pageStack().back().hint, *digest);
  std::vector<View> parts{menuRow(environment)};
  if (below.empty()) {
    if (card) parts.push_back(*std::move(card));
  } else {
    if (card) below.push_back(*std::move(card));
    parts.push_back(ScrollView(VStack(std::move(below), {.spacing = 0})) |
                    frame({.maxHeight = kBelowRowMaxHeight}) | id("belowRow"));
  }
  return VStack(std::move(parts), {.spacing = 0});
}

View MenuView::menuRow(const Environment& environment) const {
  if (showInputOptions_ && showInputField_) {
    return typedInputRow() | padding(EdgeInsets{.top = 10, .leading = 10, .trailing = 10});
  }
  std::vector<View> items;
  const PageStack stack = pageStack();
  if (showInputOptions_) {
    items = inputOptionItems();
  } else if (!stack.empty() && !stack.back().isNode()) {
    items.push_back(resultRow(stack.back()));
  } else if (isLoading_ && readingProgress_) {
    const auto [number, count] = *readingProgress_;
    items = {Spacer(),
             ProgressView(count == 1 ? std::string("Reading the screenshot…")
                                     : "Reading " + std::to_string(number) + " of " +
                                           std::to_string(count) + "…") |
                 id("readingProgress"),
             Spacer()};
  } else if (isLoading_) {
    items = {Spacer(), ProgressView(std::string(kWritingCaption)), Spacer()};
  } else {
    items.push_back(childList(environment));
    // An Improve has just closed its page: its Undo stays in reach for a moment.
    if (showUndoAfterImprove_ && canUndo()) items.push_back(undoButton());
  }
  items.push_back(Spacer());
  items.push_back(backButton());
  return HStack(std::move(items), {.spacing = kRowSpacing});
}

std::optional<View> MenuView::suggestionStack() const {
  const PageStack stack = pageStack();
  const bool isResultPage = !showInputOptions_ && !stack.empty() && !stack.back().isNode();
  if (!isResultPage || suggestionCount() <= keyboard::kSingleSuggestion) return std::nullopt;
  std::vector<View> chips = suggestionChips();
  if (chips.empty()) return std::nullopt;
  const bool isCompact = visibleHintDigest().has_value();
  return VStack(std::move(chips),
                {.spacing = isCompact ? kSuggestionSpacingBesideCard : kSuggestionSpacing}) |
         padding(EdgeInsets{.top = 2, .leading = 10, .bottom = 8, .trailing = 10}) |
         id("suggestions");
}

std::optional<View> MenuView::noticeLine() const {
  const PageStack stack = pageStack();
  const bool isResultPage = !showInputOptions_ && !stack.empty() && !stack.back().isNode();
  std::vector<View> texts;
  // Red reads on no shade of the board: the line gets a surface of its own, and wraps rather
  // than squeezing the row's buttons.
  const Color surface = Color::secondarySystemBackground();
  if (isResultPage && showFailureCaption_ && textToCopy_ && !isLoading_) {
    texts.push_back(Text(*textToCopy_) | font(Font::system(13, FontWeight::semibold)) |
                    foreground(readableOn(Color::red(), surface)) | lineLimit(0));
    if (failureCause_) {
      texts.push_back(Text(*failureCause_) | font(Font::system(13)) |
                      foreground(readableOn(Color::primary(), surface)) | lineLimit(0));
    }
  } else if (showInputOptions_ && !showInputField_ && screenshotNotice_) {
    texts.push_back(Text(*screenshotNotice_) | font(Font::system(13, FontWeight::semibold)) |
                    foreground(readableOn(Color::red(), surface)) | lineLimit(0));
  }
  if (texts.empty()) return std::nullopt;
  return VStack(std::move(texts), {.alignment = Alignment::leading, .spacing = 2}) |
         frame({.maxWidth = kInfinity, .alignment = Alignment::leading}) |
         padding(EdgeInsets{.top = 6, .leading = 10, .bottom = 6, .trailing = 10}) |
         background(surface) | clip(continuousCorners(8)) |
         padding(EdgeInsets{.leading = 12, .bottom = 6, .trailing = 12}) | id("notice") |
         accessibilityNotice(NoticeKind::alert);
}

View MenuView::childList(const Environment& environment) const {
  std::vector<View> buttons{emptySpace(10)};
  const PageStack stack = pageStack();
  if (!stack.empty()) {
    const auto children = catalogue::visibleChildren(stack.back());
    for (const ConditionalPageData& child : children) {
      const bool sharesTitle = std::ranges::count_if(children, [&](const ConditionalPageData& c) {
                                 return c.title == child.title;
                               }) > 1;
      buttons.push_back(childButton(child, environment, sharesTitle));
    }
  }
  return ScrollView(
             HStack(std::move(buttons), {.spacing = kRowSpacing}) | padding(Edges::vertical, 8),
             {.axis = Axis::horizontal, .showsIndicators = false}) |
         padding(Edges::trailing, 8);
}

View MenuView::childButton(const ConditionalPageData& child, const Environment& environment,
                           bool sharesTitle) const {
  std::vector<View> label;
  if (child.takesInput()) {
    // Two pages of one menu may share a title and differ only in what they take ("Bio-Based
    // Openers" from a screenshot, and typed): a page that takes only a screenshot wears a camera.
    const bool takesOnlyScreenshot = child.screenshot && !child.text;
    label.push_back(Symbol(takesOnlyScreenshot ? "camera.fill" : "pencil") |
                    font(Font::system(12)) | foreground(Color::gray()) |
                    padding(Edges::trailing, 2));
  }
  const Color titleColor =
      environment.appearance == Appearance::dark ? Color::white() : Color::black();
  label.push_back(Text(child.title) | font(Font::system(12, FontWeight::semibold)) |
                  foreground(titleColor) | lineLimit(2) |
                  frame({.width = 90, .alignment = Alignment::leading}) |
                  multilineTextAlignment(TextAlignment::leading));
  View styledLabel = HStack(std::move(label), {.spacing = 4}) | padding(8) | frame({.height = 45}) |
                     background(chipSurface(Color::systemGray5())) | clip(continuousCorners(10));
  View button = Button(std::move(styledLabel),
                       weakAction([child](MenuView& menu) { menu.selectPage(child); })) |
                buttonStyle(menuButtonStyle()) | id(child.id);
  // Pages of one menu that share a title differ only by their symbol on screen: a screen reader
  // hears what each takes.
  if (sharesTitle && child.takesInput()) {
    const char* takes = !child.text ? ", from a screenshot" : !child.screenshot ? ", typed" : "";
    if (*takes != '\0') button = std::move(button) | accessibilityLabel(child.title + takes);
  }
  return button;
}

View MenuView::backButton() const {
  View label = Symbol("chevron.left") | font(Font::system(20)) | foreground(Color::white()) |
               frame(32, 32) | background(Color::gray()) | clip(continuousCorners(8)) | padding(4);
  // The write-back of Repeat and Improve listens while this button is on screen.
  return Button(std::move(label), weakAction([](MenuView& menu) { menu.goBack(); })) |
         buttonStyle(menuButtonStyle()) | id("back") |
         onReceive(std::string(keyboard::kButtonClickedNotification),
                   weakAction([](MenuView& menu) { menu.handleButtonClicked(); }));
}

View MenuView::resultRow(const ConditionalPageData& page) const {
  std::vector<View> items{emptySpace(20)};
  if (isLoading_ && stream_) {
    // The answer is being written: it can be stopped, and the choices fill their chips below.
    items.push_back(stopButton());
    items.push_back(Spacer());
  } else if (isLoading_) {
    items.insert(items.end(), {Spacer(), ProgressView(std::string(kWritingCaption)), Spacer()});
  } else if (showTonePicker_) {
    // In place of the row's own items, so the row keeps its name and starts no generation.
    items.push_back(ScrollView(HStack(toneChoices(), {.spacing = kRowSpacing}),
                               {.axis = Axis::horizontal, .showsIndicators = false}) |
                    id("tones"));
  } else if (page.type == ConversationOpenerType::improve && textToCopy_ == kEmptyImproveNotice &&
             isBlank(page.input.value_or(""))) {
    // Improve found no text ("Type a message first…"): Repeat and a tone would only be refused
    // again, so the row offers neither; back leads to the list, where Improve starts afresh.
    items.push_back(Spacer());
  } else {
    View bubble = HStack({Symbol("arrow.clockwise") | font(Font::system(14)) |
                              foreground(Color::black()) | padding(Edges::trailing, 2),
                          Text("Repeat Request") | font(Font::system(14, FontWeight::bold)) |
                              foreground(Color::black())},
                         {.spacing = 4}) |
                  padding(8) | frame({.maxWidth = kInfinity}) | background(Color::lightGray()) |
                  clip(continuousCorners(10)) | id("repeat") |
                  onTap(weakAction([](MenuView& menu) { menu.repeatRequest(); }));
    items.push_back(std::move(bubble));
    items.push_back(toneButton());
    if (canUndo()) items.push_back(undoButton());
  }
  // Named by its page, so each page pushed starts exactly one generation however often the tree
  // is rebuilt.
  return HStack(std::move(items), {.spacing = kRowSpacing}) | id("result-" + page.id) |
         onAppear(weakAction([](MenuView& menu) { menu.startResultPage(); }));
}

View MenuView::undoButton() const {
  return menu::undoButton(weakAction([](MenuView& menu) { menu.undo(); }));
}

View MenuView::stopButton() const {
  View label =
      HStack({Symbol("stop.circle") | font(Font::system(14)) | foreground(Color::black()),
              Text("Stop") | font(Font::system(14, FontWeight::bold)) | foreground(Color::black())},
             {.spacing = 4}) |
      padding(8) | background(Color::lightGray()) | clip(continuousCorners(10));
  return Button(std::move(label), weakAction([](MenuView& menu) { menu.stopStreaming(); })) |
         buttonStyle(menuButtonStyle()) | id("stop");
}

std::vector<View> MenuView::suggestionChips() const {
  std::vector<View> chips;
  const std::vector<std::string> choices = suggestions();
  const std::vector<std::string> shown = suggestionTexts(choices);
  const bool isCompact = visibleHintDigest().has_value();
  const double inset = isCompact ? kSuggestionPaddingBesideCard : kSuggestionPadding;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const bool isPicked = i == pickedSuggestion();
    View label = Text(shown[i]) | font(Font::system(15)) |
                 foreground(isPicked ? Color::white() : Color::primary()) |
                 lineLimit(isCompact ? kSuggestionLinesBesideCard : kSuggestionLines) |
                 multilineTextAlignment(TextAlignment::leading) |
                 frame({.maxWidth = kInfinity, .alignment = Alignment::leading}) |
                 padding(EdgeInsets{.top = inset, .leading = 12, .bottom = inset, .trailing = 12}) |
                 background(isPicked ? pickedSuggestionSurface() : suggestionSurface()) |
                 clip(continuousCorners(12));
    chips.push_back(
        Button(std::move(label), weakAction([i](MenuView& menu) { menu.pickSuggestion(i); })) |
        buttonStyle(menuButtonStyle()) | accessibilityLabel(choices[i]) |
        accessibilitySelected(isPicked) | id("suggestion." + std::to_string(i + 1)));
  }
  return chips;
}

View MenuView::toneButton() const {
  // Names the tone in use, so the row says how its answers are written.
  const std::string title = tone_ ? std::string(prompt::toneLabel(*tone_)) : "Tone";
  View label = HStack({Symbol("theatermasks") | font(Font::system(14)) | foreground(Color::black()),
                       Text(title) | font(Font::system(14, FontWeight::bold)) |
                           foreground(Color::black()) | lineLimit(1)},
                      {.spacing = 4}) |
               padding(8) | background(Color::lightGray()) | clip(continuousCorners(10));
  return Button(std::move(label), weakAction([](MenuView& menu) { menu.toggleTonePicker(); })) |
         buttonStyle(menuButtonStyle()) | id("tone");
}

std::vector<View> MenuView::toneChoices() const {
  std::vector<View> choices;
  const auto choice = [&](std::optional<prompt::Tone> tone, std::string title, std::string name) {
    const bool isPicked = tone == tone_;
    View label = Text(std::move(title)) | font(Font::system(14, FontWeight::semibold)) |
                 foreground(isPicked ? Color::white() : Color::primary()) | lineLimit(1) |
                 padding(8) |
                 background(isPicked ? pickedSuggestionSurface() : suggestionSurface()) |
                 clip(continuousCorners(10));
    choices.push_back(
        Button(std::move(label), weakAction([tone](MenuView& menu) { menu.pickTone(tone); })) |
        buttonStyle(menuButtonStyle()) | accessibilitySelected(isPicked) | id("tone." + name));
  };
  choice(std::nullopt, "No tone", "none");
  for (const prompt::Tone tone : prompt::kTones) {
    choice(tone, std::string(prompt::toneLabel(tone)), std::string(prompt::toneName(tone)));
  }
  return choices;
}

std::vector<View> MenuView::inputOptionItems() const {
  std::vector<View> items{emptySpace(16)};
  if (tmpChild_ && tmpChild_->screenshot) {
    const bool isChat = tmpChild_->type == ConversationOpenerType::reply;
    items.push_back(inputOptionButton("camera.fill",
                                      isChat ? "Upload screenshot" : "Upload bio screenshot",
                                      weakAction([](MenuView& menu) { menu.chooseScreenshot(); })));
  }
  if (tmpChild_ && tmpChild_->text) {
    items.push_back(inputOptionButton("pencil.circle.fill", "Enter details manually",
                                      weakAction([](MenuView& menu) { menu.startTypedInput(); })));
  }
  return items;
}

View MenuView::typedInputRow() const {
  auto weak = weakSelf_;
  Binding<bool> focus{[weak] {
                        auto self = weak.lock();
                        return self && self->isFocused_;
                      },
                      [weak](bool isFocused) {
                        if (auto self = weak.lock()) self->setFocused(isFocused);
                      }};
  // At least one line high; a placeholder too long for one line wraps onto a second rather than
  // being cut, and a conversation grows line by line.
  View field = typedInputTakesLines()
                   ? MultilineTextField(inputBackgroundText_, bindings_.inputText, std::move(focus),
                                        kConversationFieldLines)
                   : TextField(inputBackgroundText_, bindings_.inputText, std::move(focus));
  // The field is white in either appearance, so its text is black in either: the primary colour
  // turns white in dark mode and left typed text invisible there.
  field = std::move(field) | frame({.minHeight = 30}) | background(Color::white()) |
          foreground(Color::black()) | id("input");
  View sendLabel = Symbol("arrow.right") | resizable() | frame(20, 20) |
                   padding(EdgeInsets{.top = 5, .leading = 10, .bottom = 5, .trailing = 10}) |
                   background(Color::blue()) | foreground(Color::white()) |
                   clip(continuousCorners(8));
  View send =
      Button(std::move(sendLabel),
             weakAction([](MenuView& menu) { withAnimation([&] { menu.submitTypedInput(); }); })) |
      // Told apart from the message field's own send button for screen readers.
      accessibilityLabel("Send details") | id("send");
  // The row has no back button of its own: Escape leaves it for the input options, whose back
  // button leads on to the list.
  return HStack({Spacer(), std::move(field), std::move(send), Spacer()}, {.spacing = kRowSpacing}) |
         onExitCommand(weakAction([](MenuView& menu) { menu.cancelTypedInput(); }));
}

View MenuView::explanationCard(const std::string& hint, const std::string& digest) const {
  const Color card = Color::secondarySystemBackground();
  View texts =
      VStack({Text("Explanation:") | font(Font::headline()) |
                  foreground(readableOn(Color::blue(), card)) | lineLimit(0) | minimumScale(0.5),
              Text(hint) | font(Font::subheadline()) | foreground(readableOn(Color::gray(), card)) |
                  lineLimit(0) | minimumScale(0.5)},
             {.alignment = Alignment::leading});
  View gotIt = Button(Text("Got it!") | font(Font::body()) | foreground(Color::white()) |
                          padding() | background(Color::red().contrasting(Color::white(), 4.7)) |
                          clip(continuousCorners(10)),
                      weakAction([digest](MenuView& menu) { menu.dismissHint(digest); }));
  return HStack({std::move(texts), Spacer(), std::move(gotIt)}, {.spacing = 10}) | padding() |
         background(Color::secondarySystemBackground()) | clip(continuousCorners(10)) |
         shadow({.color = Color::black().opacity(0.33), .radius = 10}) | frame({.height = 150}) |
         padding(5) | id("hint-" + digest) |
         onAppear(weakAction([digest](MenuView& menu) { menu.countHintAppearance(digest); }));
}

}  // namespace lumeno::menu
