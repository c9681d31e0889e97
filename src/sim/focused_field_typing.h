#pragma once
// Typing on the phone's keyboard into the containing app's page whose field has focus. These
// fields hold one line: a line end moves on to the next field (from the last one the keyboard goes
// down), and other control characters are dropped.

#include <functional>
#include <string>
#include <string_view>

#include "host/text_document_proxy.h"
#include "menu/input_field_proxy.h"

namespace lumeno::sim {

// `text` without its control characters (line ends, tabs, DEL).
std::string oneLine(std::string_view text);

class FocusedFieldTyping final : public host::TextDocumentProxy {
 public:
  // `focused` gives the field that has focus, or nullptr; `focusNext` moves the focus on.
  FocusedFieldTyping(std::function<menu::InputFieldProxy*()> focused,
                     std::function<void()> focusNext)
      : focused_(std::move(focused)), focusNext_(std::move(focusNext)) {}

  std::optional<std::string> documentContextBeforeInput() const override;
  std::optional<std::string> documentContextAfterInput() const override;
  void insertText(std::string_view text) override;
  void deleteBackward() override;
  void adjustTextPositionByCharacterOffset(std::int64_t offset) override;

 private:
  std::function<menu::InputFieldProxy*()> focused_;
  std::function<void()> focusNext_;
};

}  // namespace lumeno::sim
