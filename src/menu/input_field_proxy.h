#pragma once
// The text proxy of the menu's in-keyboard text field: while the field has focus the keyboard
// context routes typing here, so the typing keyboard edits the bound text instead of the host
// field. Counts characters as grapheme clusters; never fails, clamps at either end.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/editable_text.h"
#include "host/text_document_proxy.h"
#include "ui/binding.h"

namespace lumeno::menu {

class InputFieldProxy final : public host::TextDocumentProxy {
 public:
  // `onReturn`, when given, makes the field one line: a line break typed (the Return key) is not
  // inserted, and `onReturn` runs once after the text before it went in. While
  // `takesLineBreaks` says so, the field is of several lines instead: line breaks go in.
  explicit InputFieldProxy(ui::Binding<std::string> text, std::function<void()> onReturn = {},
                           std::function<bool()> takesLineBreaks = {})
      : text_(std::move(text)),
        onReturn_(std::move(onReturn)),
        takesLineBreaks_(std::move(takesLineBreaks)) {}

  std::optional<std::string> documentContextBeforeInput() const override;
  std::optional<std::string> documentContextAfterInput() const override;
  void insertText(std::string_view text) override;
  void deleteBackward() override;
  void adjustTextPositionByCharacterOffset(std::int64_t offset) override;

  // In grapheme clusters from the start of the text.
  std::size_t insertionPoint() const;

 private:
  // Brings the edited copy up to the bound text; when that changed behind the proxy's back the
  // insertion point goes to its end.
  host::EditableText& current() const;
  // Writes the edited copy back through the binding.
  void store();

  ui::Binding<std::string> text_;
  std::function<void()> onReturn_;
  std::function<bool()> takesLineBreaks_;
  mutable host::EditableText edited_;
};

}  // namespace lumeno::menu
