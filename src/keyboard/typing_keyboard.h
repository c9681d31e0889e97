#pragma once
// The standard typing keyboard shown below the feature area: letter, number and symbol layers,
// shift (one letter; a second tap within kCapsLockDoubleTap locks it), delete, space and return.
// Every key types through the keyboard context's current proxy, so it writes into the host field,
// or into the menu's own text field while that one has focus.

#include <chrono>
#include <optional>

#include "host/keyboard_context.h"
#include "keyboard/key_layout.h"
#include "platform/run_loop.h"
#include "ui/view.h"

namespace lumeno::keyboard {

inline constexpr std::chrono::milliseconds kCapsLockDoubleTap{350};

enum class ShiftState { off, once, locked };

class TypingKeyboard {
 public:
  // `context` must outlive the keyboard.
  explicit TypingKeyboard(host::KeyboardContext& context) : context_(&context) {}

  // The keys as buttons (ids as in key_layout.h) on the keyboard's gray background. The buttons
  // refer to this object: it must outlive the trees made from it.
  ui::View body();

  void press(const Key& key);

  KeyLayer layer() const { return layer_; }
  ShiftState shift() const { return shift_; }

 private:
  void pressShift();

  host::KeyboardContext* context_;
  KeyLayer layer_ = KeyLayer::letters;
  ShiftState shift_ = ShiftState::off;
  std::optional<platform::TimePoint> lastShiftTap_;
};

}  // namespace lumeno::keyboard
