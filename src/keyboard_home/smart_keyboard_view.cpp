/*
 * Builds the keyboard's home screen: a feature area stacked above the typing keyboard, with the
 * area chosen on each render from pageStack_ and the full-access state. An empty page stack shows
 * the home row or the saved-favourites row. Otherwise the area shows a hint row when full access
 * is missing, or else a menu view that is made on demand, bound to pageStack_ and inputText_, and
 * dropped when the stack empties. Feature taps fill pageStack_ and briefly shrink the tapped
 * button, with the return to full size deferred through the run loop. When the menu goes, its
 * undo-after-improve is kept so the home row can offer Undo until it expires or the host text
 * changes.
 */
#include "keyboard_home/smart_keyboard_view.h"

#include <utility>

#include "catalogue/feature.h"
#include "keyboard/answer_history.h"
#include "keyboard/keyboard_view_controller.h"
#include "keyboard/localized_string.h"
#include "menu/host_field_state.h"
#include "menu/menu_button_style.h"
#include "menu/menu_services.h"
#include "menu/menu_view.h"
#include "menu/undo_button.h"
#include "platform/console.h"
#include "ui/transaction.h"
#include "ui/views.h"

namespace lumeno::keyboard_home {

namespace {

using catalogue::ConversationOpenerType;
using keyboard::KeyboardViewController;
using keyboard::localizedString;

inline constexpr std::string_view kSettingsLink = "lumeno://settings";
inline constexpr std::string_view kKeyboardHelpLink = "lumeno://keyboardfaq";

// Points between a feature's icon and its label: a phone sets a symbol this close to its text.
inline constexpr double kFeatureLabelSpacing = 4;

// How a feature's button looks; the labels, kinds and root pages come from the catalogue.
struct FeatureLook {
  // The icon's name, the button's colour and its view id; all are string literals or values with
  // no owner to outlive.
  const char* symbol;
  ui::Color color;
  const char* id;
};

// Only improve and reply have their own look; every other kind shares the openers' look.
FeatureLook lookOf(ConversationOpenerType kind) {
  switch (kind) {
    case ConversationOpenerType::improve:
      return {"lightbulb.fill", ui::Color::teal(), "home.improve"};
    case ConversationOpenerType::reply:
      return {"arrowshape.turn.up.left", ui::Color::blue(), "home.reply"};
    default:
      return {"quote.bubble.fill", ui::Color::purple(), "home.openers"};
  }
}

ui::Modifier bodyFont(bool isBold = false) {
  return ui::font(ui::Font::system(14, isBold ? ui::FontWeight::bold : ui::FontWeight::regular));
}

ui::Shape continuousCorners(double radius) {
  return ui::Shape::roundedRectangle(radius, ui::CornerStyle::continuous);
}

// A text of the hint row: blue, bold, at most two lines in a 35-point-high box.
ui::View hintText(std::string_view key) {
  return ui::Text(localizedString(key)) | bodyFont(true) |
         ui::foreground(ui::Color::blue().contrasting(ui::Color::yellow(), 4.5)) |
         ui::lineLimit(2) | ui::frame({.height = 35});
}

ui::View hintSymbol(std::string name) {
  return ui::Symbol(std::move(name)) | bodyFont() |
         ui::foreground(ui::Color::blue().contrasting(ui::Color::yellow(), 4.5));
}

}  // namespace

// The typing keyboard's callbacks capture this and the controller, so both must outlive it; its
// invalidate goes through this view's own callback.
SmartKeyboardView::SmartKeyboardView(KeyboardViewController& controller, std::string inputText,
                                     MenuServicesMaker menuServices)
    : controller_(&controller),
      inputText_(std::move(inputText)),
      typingKeyboard_(controller.keyboardContext(),
                      {.nextKeyboard = [&controller] { controller.advanceToNextInputMode(); },
                       .invalidate = [this] { invalidate(); }}),
      menuServices_(std::move(menuServices)) {}

SmartKeyboardView::~SmartKeyboardView() = default;

ui::View SmartKeyboardView::body(const ui::Environment& environment) {
  if (pendingScaleReset_) {
    // Posted while this frame is being made, so it runs after the frame that shows the jump.
    if (auto* loop = platform::RunLoop::current()) {
      scaleResetTask_ = loop->postDelayed(platform::Duration::zero(), [this] {
        // Clears the pending kind before animating, so later renders stop posting it.
        const auto kind = *std::exchange(pendingScaleReset_, std::nullopt);
        ui::withAnimation([&] { scaleOf(kind) = 1.0; });
        invalidate();
      });
    }
  }
  // The typing keyboard stays below whatever the feature area shows.
  return ui::VStack({featureArea(environment), typingKeyboard_.body()}, {.spacing = 0}) |
         ui::id("smartKeyboard");
}

ui::View SmartKeyboardView::featureArea(const ui::Environment& environment) {
  if (pageStack_.empty()) {
    // Takes the menu's undo-after-improve before the menu is destroyed.
    if (menu_) keepUndoOf(*menu_);
    menu_.reset();
    return showSaved_ ? savedRow() : homeRow();
  }
  // Checked only once a feature is open, so the home row shows even without full access.
  if (!controller_->inputState().fullAccessGranted()) {
    menu_.reset();
    return hintRow();
  }
  if (!menu_) {
    // The bindings let the menu push and pop pages in pageStack_ and edit inputText_ here; popping
    // to an empty stack returns to the home row on the next render. A fresh MenuServices comes
    // from the maker each time a menu is made.
    menu_ = menu::MenuView::make({.controller = *controller_,
                                  .pageStack = ui::Binding<menu::PageStack>::to(pageStack_),
                                  .inputText = ui::Binding<std::string>::to(inputText_),
                                  .invalidate = [this] { invalidate(); }},
                                 menuServices_ ? menuServices_() : menu::MenuServices{});
  }
  return menu_->body(environment) | ui::id("menu");
}

// The home row keeps a phone's spacing rules: a spacer adds no gap of its own beside its neighbours
// (so the row starts 17 points in and ends 5 points in), and the flexible space keeps at least the
// default spacing. The features' labels then show whole on a 390-point phone with both icon
// buttons beside them; the Undo that follows an Improve takes Saved's place while it shows.
ui::View SmartKeyboardView::homeRow() {
  // Starts with the 17-point lead-in; the row's spacing is zero, so spacers alone set the gaps.
  std::vector<ui::View> items{ui::Spacer() | ui::frame({.width = 17})};
  for (const auto& feature : catalogue::features()) {
    // A gap goes before every feature but the first, since only the lead-in is in items at that
    // point.
    if (items.size() > 1) items.push_back(ui::Spacer() | ui::frame({.width = ui::kDefaultSpacing}));
    const auto look = lookOf(feature.kind);
    const auto label =
        ui::HStack({ui::Symbol(look.symbol) | bodyFont() | ui::foreground(ui::Color::white()),
                    ui::Text(localizedString(feature.label)) | bodyFont(true) |
                        ui::foreground(ui::Color::white())},
                   {.spacing = kFeatureLabelSpacing});
    // White text on the feature's colour, in a shade where it reads (WCAG AA, with a margin so
    // that a browser's rounding never takes it under 4.5:1).
    items.push_back(
        label | ui::padding(8) | ui::background(look.color.contrasting(ui::Color::white(), 4.7)) |
        ui::clip(continuousCorners(10)) | ui::scale(scaleOf(feature.kind)) |
        ui::onTap([this, kind = feature.kind] { openFeature(kind); }) | ui::id(look.id));
  }
  items.push_back(ui::Spacer(ui::kDefaultSpacing));
  // Undo takes Saved's slot only while canUndoImprove holds.
  if (canUndoImprove()) {
    items.push_back(menu::undoButton([this] { undoImprove(); }) | ui::padding(4));
  } else {
    items.push_back(ui::Button(ui::Symbol("bookmark.fill") | ui::font(ui::Font::system(18)) |
                                   ui::foreground(ui::Color::white()) | ui::frame(32, 32) |
                                   ui::background(ui::Color::rgb(178, 74, 0)) |
                                   ui::clip(continuousCorners(8)) | ui::padding(4),
                               [this] { openSaved(); }) |
                    ui::buttonStyle(menu::menuButtonStyle()) | ui::id("home.saved"));
  }
  items.push_back(ui::Button(ui::Symbol("gearshape") | ui::font(ui::Font::system(18)) |
                                 ui::foreground(ui::Color::white()) | ui::frame(32, 32) |
                                 ui::background(ui::Color::gray()) |
                                 ui::clip(continuousCorners(8)) | ui::padding(4),
                             [this] { controller_->openLink(kSettingsLink); }) |
                  ui::buttonStyle(menu::menuButtonStyle()) | ui::id("home.settings"));
  items.push_back(ui::Spacer() | ui::frame({.width = 5}));
  return ui::HStack(std::move(items), {.spacing = 0}) | ui::id("homeRow");
}

ui::View SmartKeyboardView::hintRow() {
  // Both boxes scale with scaleOpeners_, the scale the openers feature uses.
  const auto box = [this](std::vector<ui::View> contents, ui::Action action, std::string id) {
    return ui::HStack(std::move(contents)) | ui::padding(8) | ui::background(ui::Color::yellow()) |
           ui::scale(scaleOpeners_) | ui::padding(ui::Edges::top, 5) |
           ui::onTap(std::move(action)) | ui::id(std::move(id));
  };
  return ui::HStack({
             box(
                 {hintSymbol("keyboard"), hintText("Allow 'Full Access' in Keyboard Settings!")},
                 [this] { controller_->openSystemSettings(); }, "hint.fullAccess"),
             box(
                 {hintText("Need Help?"), hintSymbol("questionmark.circle")},
                 [this] { controller_->openLink(kKeyboardHelpLink); }, "hint.help"),
         }) |
         ui::id("hintRow");
}

ui::View SmartKeyboardView::savedRow() {
  std::vector<ui::View> items{ui::Spacer() | ui::frame({.width = 10})};
  if (favourites_.empty()) {
    items.push_back(ui::Text("No favourites yet: star answers in Lumeno's History.") | bodyFont() |
                    ui::foreground(ui::Color::primary()) | ui::lineLimit(2) |
                    ui::id("saved.empty"));
    items.push_back(ui::Spacer());
  } else {
    std::vector<ui::View> chips;
    // i is captured by value; insertFavourite checks it against the current list.
    for (std::size_t i = 0; i < favourites_.size(); ++i) {
      // As wide as a suggestion's chip; a browser shows the whole text on a long press.
      ui::View label = ui::Text(favourites_[i]) | bodyFont(true) |
                       ui::foreground(ui::Color::primary()) | ui::lineLimit(1) |
                       ui::frame({.maxWidth = 150}) | ui::padding(8) |
                       ui::background(ui::Color::systemGray5()) | ui::clip(continuousCorners(10));
      // Ids count from 1: the first chip is "saved.1".
      chips.push_back(ui::Button(std::move(label), [this, i] { insertFavourite(i); }) |
                      ui::buttonStyle(menu::menuButtonStyle()) |
                      ui::id("saved." + std::to_string(i + 1)));
    }
    items.push_back(ui::ScrollView(ui::HStack(std::move(chips), {.spacing = 8}) |
                                       ui::padding(ui::Edges::vertical, 8),
                                   {.axis = ui::Axis::horizontal, .showsIndicators = false}) |
                    ui::id("saved.list"));
  }
  items.push_back(ui::Button(ui::Symbol("chevron.left") | ui::font(ui::Font::system(20)) |
                                 ui::foreground(ui::Color::white()) | ui::frame(32, 32) |
                                 ui::background(ui::Color::gray()) |
                                 ui::clip(continuousCorners(8)) | ui::padding(4),
                             [this] { closeSaved(); }) |
                  ui::buttonStyle(menu::menuButtonStyle()) | ui::id("saved.back"));
  return ui::HStack(std::move(items), {.spacing = 8}) | ui::id("savedRow");
}

void SmartKeyboardView::openSaved() {
  // Cleared first, so a failed read shows the empty message rather than an old list.
  favourites_.clear();
  // Settings from the services maker are used when present; only without them is the suite opened
  // here.
  std::optional<keyboard::SharedSettings> settings =
      menuServices_ ? menuServices_().settings : std::nullopt;
  if (!settings) {
    auto opened = keyboard::SharedSettings::open();
    if (!opened) {
      // The failure is only logged; the row still opens, showing no favourites.
      platform::consoleLog("[error] " + opened.error().description);
    } else {
      settings.emplace(*std::move(opened));
    }
  }
  if (settings) {
    // Only the text of each favourite entry is kept for the chips.
    for (const auto& entry : keyboard::AnswerHistory(settings->store()).favourites()) {
      favourites_.push_back(entry.text);
    }
  }
  showSaved_ = true;
}

void SmartKeyboardView::closeSaved() {
  showSaved_ = false;
  favourites_.clear();
}

void SmartKeyboardView::insertFavourite(std::size_t index) {
  if (index >= favourites_.size()) return;
  // Favourites go into the host field directly, never into the menu's text field.
  host::TextDocumentProxy& proxy = controller_->keyboardContext().hostProxy();
  const std::string& text = favourites_[index];
  // A space goes first when needsSeparatingSpace says the text before the insertion point calls
  // for one.
  const bool needsSpace =
      menu::needsSeparatingSpace(proxy.documentContextBeforeInput().value_or(""));
  proxy.insertText(needsSpace ? " " + text : text);
  closeSaved();
}

void SmartKeyboardView::openFeature(ConversationOpenerType kind) {
  for (const auto& feature : catalogue::features()) {
    // Replaces the whole stack with that feature's root page; a kind with no feature leaves the
    // stack as it was.
    if (feature.kind == kind) pageStack_ = {catalogue::rootPage(feature)};
  }
  scaleOf(kind) = kFeatureTapScale;
  // Without a run loop nothing can defer the scale change, so the button springs back at once.
  if (platform::RunLoop::current() == nullptr) {
    ui::withAnimation([&] { scaleOf(kind) = 1.0; });
    return;
  }
  // body posts the scale change so it runs after the frame that shows the shrunken button.
  pendingScaleReset_ = kind;
}

double& SmartKeyboardView::scaleOf(ConversationOpenerType kind) {
  switch (kind) {
    case ConversationOpenerType::improve:
      return scaleImprove_;
    case ConversationOpenerType::reply:
      return scaleReply_;
    // Any kind other than improve and reply uses the openers' scale.
    default:
      return scaleOpeners_;
  }
}

void SmartKeyboardView::keepUndoOf(const menu::MenuView& menu) {
  improveUndo_ = menu.undoAfterImprove();
  auto* loop = platform::RunLoop::current();
  // Without a run loop no expiry is scheduled, and the undo stays until it is used or replaced.
  if (!improveUndo_ || !loop) return;
  // Expires after the time the menu reported as remaining, then renders again so Saved comes back.
  improveUndoEnd_ = loop->postDelayed(improveUndo_->remaining, [this] {
    improveUndo_.reset();
    invalidate();
  });
}

bool SmartKeyboardView::canUndoImprove() const {
  // Undo is offered only while the host field's text is exactly what the improve wrote; any edit
  // since then hides it.
  return improveUndo_ &&
         menu::readHostFieldState(controller_->keyboardContext().hostProxy()).text() ==
             improveUndo_->writtenText;
}

void SmartKeyboardView::undoImprove() {
  if (!canUndoImprove()) return;
  host::TextDocumentProxy& proxy = controller_->keyboardContext().hostProxy();
  // Reads the host field's current state, then rewrites the field to the text from before the
  // improve.
  menu::rewriteHostField(proxy, menu::readHostFieldState(proxy), improveUndo_->before);
  improveUndo_.reset();
  // The expiry timer is cancelled because nothing is left for it to expire.
  improveUndoEnd_.cancel();
}

void SmartKeyboardView::invalidate() const {
  // Does nothing until a render callback is set.
  if (invalidate_) invalidate_();
}

KeyboardViewController::HomeScreenFactory smartKeyboardViewFactory(MenuServicesMaker menuServices) {
  // Each home screen made gets its own copy of the services maker and is owned through a
  // shared_ptr.
  return [menuServices = std::move(menuServices)](KeyboardViewController& owner,
                                                  std::string inputText) {
    return std::make_shared<SmartKeyboardView>(owner, std::move(inputText), menuServices);
  };
}

}  // namespace lumeno::keyboard_home
