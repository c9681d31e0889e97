#pragma once
// The host app: a chat with one message field (a host::HostTextField) with a send button in it
// once it holds text. Tapping the field gives it focus, which brings up the keyboard; tapping the
// conversation takes the focus away.

#include <functional>
#include <string>
#include <vector>

#include "host/host_text_field.h"
#include "platform/run_loop.h"
#include "ui/view.h"

namespace lumeno::sim {

class ChatApp {
 public:
  // `setFocus` is how the phone is told that the field gains or loses focus.
  ChatApp(platform::RunLoop& loop, std::string text, std::function<void(bool)> setFocus);

  host::HostTextField& field() { return field_; }
  const std::vector<std::string>& sentMessages() const { return sent_; }

  // Moves the field's text into the conversation; nothing for an empty field.
  void send();

  // `isFocused`: the field has focus (a tap on the conversation ends it); `showsInsertionPoint`: typing
  // goes to the field (not to a text field of the keyboard), so its insertion point is drawn.
  ui::View body(bool isFocused, bool showsInsertionPoint);

 private:
  host::HostTextField field_;
  std::function<void(bool)> setFocus_;
  std::vector<std::string> sent_;
};

// The identity-relative id of the message field, for taps that place the insertion point.
inline constexpr const char* kChatFieldId = "chat.field";

}  // namespace lumeno::sim
