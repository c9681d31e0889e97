#pragma once
// The standard typing keyboard shown below the feature area: letter, number and symbol layers,
// shift, delete, the globe key, space and return, behaving as a phone's keyboard does:
//   - shift capitalises one letter; a second tap within kCapsLockDoubleTap locks capitals until
//     shift is tapped again. A layer switch turns a one-letter shift off; caps lock stays.
//   - shift turns itself on where a sentence starts: at the start of the text, of a line, and after
//     ". ", "! " and "? " (as of the text before the insertion point whenever that text changes).
//   - holding delete deletes one character, then repeats after kDeleteRepeatDelay, and after
//     kCharacterDeletesBeforeWords characters deletes whole words. A hold is a lease: whoever
//     holds the key confirms it at least every kHoldConfirmTimeout, or the key is let go by
//     itself, so a sender that froze or vanished cannot empty the field.
//   - space after a digit or symbol goes back to the letters; an apostrophe goes back at once.
// Every key types through the keyboard context's current proxy, so it writes into the host field,
// or into the menu's own text field while that one has focus.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/keyboard_context.h"
#include "host/text_document_proxy.h"
#include "keyboard/key_layout.h"
#include "platform/run_loop.h"
#include "ui/color.h"
#include "ui/view.h"

namespace lumeno::keyboard {

// The keyboard's board, behind its keys and behind the home screen's and menu's views.
ui::Color boardColor();

inline constexpr std::chrono::milliseconds kCapsLockDoubleTap{350};
inline constexpr std::chrono::milliseconds kDeleteRepeatDelay{500};
inline constexpr std::chrono::milliseconds kDeleteRepeatInterval{100};
inline constexpr int kCharacterDeletesBeforeWords = 15;
inline constexpr std::chrono::milliseconds kWordDeleteInterval{250};
inline constexpr std::chrono::milliseconds kHoldConfirmTimeout{1000};

enum class ShiftState { off, once, locked };

struct TypingKeyboardActions {
  // What the globe key does: switch to the phone's next keyboard. None: no globe key.
  std::function<void()> nextKeyboard{};
  // Called after a change that no tap caused (a repeating delete), so the display renders again.
  std::function<void()> invalidate{};
};

class TypingKeyboard {
 public:
  // `context` must outlive the keyboard.
  explicit TypingKeyboard(host::KeyboardContext& context, TypingKeyboardActions actions = {});

  // The keys as buttons (ids as in key_layout.h) on the keyboard's gray background. The buttons
  // refer to this object: it must outlive the trees made from it.
  ui::View body();

  // A tap: the key goes down and up.
  void press(const Key& key);
  // A key that goes down and stays down until release(), or until kHoldConfirmTimeout passes
  // without another hold() of the same key, which confirms it is still down. Delete repeats; any
  // other key is a tap.
  void hold(const Key& key);
  void release();
  bool isHeld() const { return heldKey_.has_value(); }
  bool isRepeating() const { return repeatTask_.isPending(); }

  // Text that no key types (accented letters, emoji, pasted text), inserted as it is.
  void insertText(std::string_view text);

  KeyLayer layer() const { return layer_; }
  ShiftState shift() const { return shift_; }
  // Another field got the keys: they show `layer` (a number field's digits, else the letters),
  // whatever layer the field before left up.
  void openOn(KeyLayer layer) { switchLayer(layer); }

  // Off: shift stays off where a sentence starts, as for fields of addresses, names and keys.
  void setCapitalizesSentences(bool isOn);
  // The keys for what the field holds (a web address: "/", "." and ".com" instead of space).
  void setKind(KeyboardKind kind) { kind_ = kind; }
  KeyboardKind kind() const { return kind_; }

 private:
  host::TextDocumentProxy& proxy() const { return context_->textDocumentProxy(); }
  void pressShift();
  void switchLayer(KeyLayer layer);
  void typed();
  // Turns shift on or off for the text before the insertion point, if it changed since last seen.
  void followContext();
  void repeatDelete();
  void deleteWordBackward();

  host::KeyboardContext* context_;
  TypingKeyboardActions actions_;
  KeyLayer layer_ = KeyLayer::letters;
  ShiftState shift_ = ShiftState::off;
  std::optional<platform::TimePoint> lastShiftTap_;
  // Whether a character was typed since the numbers or symbols came up (then space goes back).
  bool hasTypedOnLayer_ = false;
  bool capitalizesSentences_ = true;
  KeyboardKind kind_ = KeyboardKind::text;

  // The text before the insertion point as last seen, and whose it was.
  const host::TextDocumentProxy* seenProxy_ = nullptr;
  std::string seenContext_;

  // The id of the key held down, while one is.
  std::optional<std::string> heldKey_;
  platform::TaskHandle holdExpiry_;
  int repeatedDeletes_ = 0;
  platform::TaskHandle repeatTask_;
};

}  // namespace lumeno::keyboard
