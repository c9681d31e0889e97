/*
 * Implements the phone-style typing keyboard. body builds buttons from keyRows for the current
 * layer and kind, and each button routes to press, or for delete also to hold and release. Every
 * key writes through the context's current proxy and then calls typed or followContext, which
 * compares the text before the insertion point with the last seen copy and recomputes shift only
 * when that text or the proxy changed. Holding delete runs a chain of delayed run-loop tasks:
 * repeatDelete posts itself again while heldKey_ is set, and holdExpiry_ lets the key go unless
 * hold is called again in time.
 */
#include "keyboard/typing_keyboard.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/unicode_text.h"
#include "ui/views.h"

namespace lumeno::keyboard {

ui::Color boardColor() {
  return ui::Color::dynamic({209, 211, 217}, {43, 43, 43});
}

namespace {

// The phone keyboard's colours: a gray board, white character keys, darker modifier keys. A shift
// that is on shows as a light key with a black symbol in both appearances.
ui::Color characterKeyColor() {
  return ui::Color::dynamic({255, 255, 255}, {107, 107, 107});
}
ui::Color modifierKeyColor() {
  return ui::Color::dynamic({171, 176, 188}, {70, 70, 70});
}
ui::Color activeModifierKeyColor() {
  return ui::Color::dynamic({255, 255, 255}, {235, 235, 240});
}

constexpr double kKeySpacing = 6;
constexpr double kRowSpacing = 11;
constexpr double kKeyCornerRadius = 5;
constexpr std::string_view kWordSeparators = " \n\t";

// Upper-cases byte by byte with std::toupper, so "a" gives "A"; multi-byte characters are not
// treated as units.
std::string upperCase(std::string text) {
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// Return, layer switch, shift, delete and globe all count as modifiers and get the darker key
// colour.
bool isModifier(const Key& key) {
  return key.role != KeyRole::character && key.role != KeyRole::space;
}

// Where a sentence starts: the start of the text or of a line, or after ". ", "! " or "? " (with
// any further spaces).
bool startsSentence(std::string_view before) {
  // Trace: "Hi. " ends in '.' followed by a space, so true; "Hi." has no space after the '.', so
  // false; "   " alone is true.
  if (before.empty() || before.ends_with('\n')) return true;
  const auto end = before.find_last_not_of(' ');
  if (end == std::string_view::npos) return true;
  return end + 1 < before.size() && std::string_view(".!?").contains(before[end]);
}

ui::View keyLabel(const Key& key, ShiftState shift) {
  switch (key.role) {
    case KeyRole::shift:
      // Off: an outlined arrow; one letter: a filled arrow; caps lock: the arrow over a bar.
      return ui::Symbol(shift == ShiftState::locked ? "capslock.fill"
                        : shift == ShiftState::once ? "shift.fill"
                                                    : "shift") |
             ui::font(ui::Font::system(18));
    case KeyRole::deleteBackward:
      return ui::Symbol("delete.left") | ui::font(ui::Font::system(18));
    case KeyRole::nextKeyboard:
      return ui::Symbol("globe") | ui::font(ui::Font::system(18));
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

TypingKeyboard::TypingKeyboard(host::KeyboardContext& context, TypingKeyboardActions actions)
    : context_(&context), actions_(std::move(actions)) {
  followContext();
}

ui::View TypingKeyboard::body() {
  followContext();
  std::vector<ui::View> rows;
  for (const auto& row : keyRows(layer_, kind_)) {
    std::vector<ui::View> keys;
    for (const auto& key : row) {
      // With no nextKeyboard action the globe key is left out of the row.
      if (key.role == KeyRole::nextKeyboard && !actions_.nextKeyboard) continue;
      const bool isLastOfWideRow = key.role == KeyRole::deleteBackward;
      // The spacers before delete and after shift set those keys apart from the character keys.
      if (isLastOfWideRow) keys.push_back(ui::Spacer(0));
      const bool isActive = key.role == KeyRole::shift && shift_ != ShiftState::off;
      // An active shift gets a black symbol on the active colour. A key with no fixed width gets
      // an unbounded maximum width, so it can take up the row's spare room.
      auto face = keyLabel(key, shift_) |
                  ui::foreground(isActive ? ui::Color::black() : ui::Color::primary()) |
                  ui::frame({.width = key.width,
                             .height = kKeyHeight,
                             .maxWidth = key.width ? std::nullopt : std::optional(ui::kInfinity)}) |
                  ui::background(isActive          ? activeModifierKeyColor()
                                 : isModifier(key) ? modifierKeyColor()
                                                   : characterKeyColor()) |
                  ui::clip(ui::Shape::roundedRectangle(kKeyCornerRadius)) |
                  ui::shadow({.color = ui::Color::black().opacity(0.3), .radius = 0, .y = 1});
      // The closure copies the Key and holds this as a pointer, which is why the keyboard must
      // outlive its views.
      auto button = ui::Button(std::move(face), [this, key] { press(key); }) | ui::id(key.id);
      // Delete repeats under a finger that stays on it.
      if (key.role == KeyRole::deleteBackward) {
        button = std::move(button) | ui::onHold([this, key] { hold(key); }, [this] { release(); });
      }
      keys.push_back(std::move(button));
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
  // Any other key breaks a shift double tap, so caps lock needs two shift taps in a row.
  if (key.role != KeyRole::shift) lastShiftTap_.reset();
  switch (key.role) {
    case KeyRole::character:
      // Once and locked both type capitals; typed then turns a one-letter shift off.
      proxy().insertText(shift_ == ShiftState::off ? key.text : upperCase(key.text));
      // Marks the layer as used, so the next space returns to the letters.
      if (layer_ != KeyLayer::letters) hasTypedOnLayer_ = true;
      typed();
      // An apostrophe sits inside a word ("don't"): the letters come back at once.
      if (layer_ != KeyLayer::letters && key.text == "'") switchLayer(KeyLayer::letters);
      break;
    case KeyRole::space:
      proxy().insertText(key.text);
      typed();
      // A space right after a layer switch keeps the numbers or symbols up.
      if (hasTypedOnLayer_) switchLayer(KeyLayer::letters);
      break;
    case KeyRole::newline:
      proxy().insertText(key.text);
      typed();
      break;
    case KeyRole::deleteBackward:
      proxy().deleteBackward();
      // Delete does not use up a one-letter shift; shift is only judged again from the new text.
      followContext();
      break;
    case KeyRole::shift:
      pressShift();
      break;
    case KeyRole::layerSwitch:
      switchLayer(key.target);
      break;
    case KeyRole::nextKeyboard:
      // Lets any held delete go first, so no repeat outlives the switch.
      release();
      if (actions_.nextKeyboard) actions_.nextKeyboard();
      break;
  }
}

void TypingKeyboard::hold(const Key& key) {
  auto* loop = platform::RunLoop::current();
  // A hold of a different key, or one with no run loop, counts as a fresh press; further holds of
  // the same key only renew the lease.
  if (heldKey_ != key.id || loop == nullptr) {
    release();
    press(key);
    // Without a run loop neither the repeat nor the lease can be scheduled, so the hold ends as a
    // tap.
    if (key.role != KeyRole::deleteBackward || loop == nullptr) return;
    heldKey_ = key.id;
    // The first delete came from press and is not counted, so kCharacterDeletesBeforeWords more
    // single characters go before word deletion starts.
    repeatedDeletes_ = 0;
    repeatTask_ = loop->postDelayed(kDeleteRepeatDelay, [this] { repeatDelete(); });
  }
  // Each call schedules a release kHoldConfirmTimeout from now.
  holdExpiry_ = loop->postDelayed(kHoldConfirmTimeout, [this] { release(); });
}

void TypingKeyboard::release() {
  heldKey_.reset();
  holdExpiry_.cancel();
  repeatTask_.cancel();
}

void TypingKeyboard::insertText(std::string_view text) {
  if (text.empty()) return;
  lastShiftTap_.reset();
  proxy().insertText(text);
  typed();
}

void TypingKeyboard::pressShift() {
  auto* loop = platform::RunLoop::current();
  const auto now = loop ? std::optional(loop->now()) : std::nullopt;
  // Trace: off becomes once at 0 ms and the tap is recorded; another tap at 200 ms falls within
  // kCapsLockDoubleTap, so shift locks. A one-letter shift turned on by followContext has no
  // recorded tap, so its first tap turns it off and a quick second tap locks. Without a run loop
  // no time is known, and taps only toggle.
  if (shift_ == ShiftState::locked) {
    shift_ = ShiftState::off;
    lastShiftTap_.reset();
  } else if (now && lastShiftTap_ && *now - *lastShiftTap_ <= kCapsLockDoubleTap) {
    shift_ = ShiftState::locked;
    lastShiftTap_.reset();
  } else {
    shift_ = shift_ == ShiftState::off ? ShiftState::once : ShiftState::off;
    lastShiftTap_ = now;
  }
}

void TypingKeyboard::switchLayer(KeyLayer layer) {
  layer_ = layer;
  // Typing must start again on each layer before a space returns to the letters.
  hasTypedOnLayer_ = false;
  // Back on the letters, shift follows the text again as if it had just changed: a one-letter
  // shift from before is gone, caps lock stays.
  if (layer == KeyLayer::letters) seenProxy_ = nullptr;
  followContext();
}

void TypingKeyboard::typed() {
  if (shift_ == ShiftState::once) shift_ = ShiftState::off;
  followContext();
}

void TypingKeyboard::setCapitalizesSentences(bool isOn) {
  capitalizesSentences_ = isOn;
  seenProxy_ = nullptr;  // judges the text before the insertion point again
  followContext();
}

void TypingKeyboard::followContext() {
  const auto& current = proxy();
  // A proxy with no context reads as empty, which counts as a sentence start.
  auto before = current.documentContextBeforeInput().value_or("");
  // Unchanged text on the same proxy leaves shift alone, so a shift set by hand survives each
  // render.
  if (&current == seenProxy_ && before == seenContext_) return;
  seenProxy_ = &current;
  seenContext_ = std::move(before);
  // Caps lock and the number and symbol layers are never overridden by the context.
  if (shift_ == ShiftState::locked || layer_ != KeyLayer::letters) return;
  shift_ =
      capitalizesSentences_ && startsSentence(seenContext_) ? ShiftState::once : ShiftState::off;
}

void TypingKeyboard::repeatDelete() {
  // A repeat due at the moment the key was let go may still come; it deletes nothing.
  if (!heldKey_ || proxy().documentContextBeforeInput().value_or("").empty()) return;
  // Trace: repeats 1 to 15 each delete one character at kDeleteRepeatInterval; after that
  // repeatedDeletes_ stays at 15 and every repeat deletes a word at kWordDeleteInterval.
  const bool isByWord = repeatedDeletes_ >= kCharacterDeletesBeforeWords;
  if (isByWord) {
    deleteWordBackward();
  } else {
    proxy().deleteBackward();
    ++repeatedDeletes_;
  }
  followContext();
  // No tap caused this change, so the display is asked to render again.
  if (actions_.invalidate) actions_.invalidate();
  if (auto* loop = platform::RunLoop::current()) {
    repeatTask_ = loop->postDelayed(isByWord ? kWordDeleteInterval : kDeleteRepeatInterval,
                                    [this] { repeatDelete(); });
  }
}

// Deletes the spaces before the insertion point and the word before them.
void TypingKeyboard::deleteWordBackward() {
  const auto before = proxy().documentContextBeforeInput().value_or("");
  // Trace: for "hello world  " the word ends at 'd' and starts after the space before "world", so
  // "world  " goes: seven graphemes, seven deletes. Text made only of separators is deleted
  // entirely.
  const auto wordEnd = before.find_last_not_of(kWordSeparators);
  std::size_t wordStart = 0;
  if (wordEnd != std::string::npos) {
    const auto separator = before.find_last_of(kWordSeparators, wordEnd);
    wordStart = separator == std::string::npos ? 0 : separator + 1;
  }
  // Counted in graphemes, not bytes, because each deleteBackward call is one press of delete.
  const auto count = platform::graphemeCount(std::string_view(before).substr(wordStart));
  for (std::size_t i = 0; i < count; ++i) proxy().deleteBackward();
}

}  // namespace lumeno::keyboard
