/*
 * Edits a private copy of the bound string. Each call first goes through `current()`, which
 * reloads the copy when the binding's text differs, and each call that changes the text ends with
 * `store()`.
 */
#include "menu/input_field_proxy.h"

namespace lumeno::menu {

host::EditableText& InputFieldProxy::current() const {
  std::string text = text_ ? text_.get() : std::string();
  if (text != edited_.text()) edited_.setText(std::move(text));
  return edited_;
}

void InputFieldProxy::store() {
  if (text_) text_.set(edited_.text());
}

std::size_t InputFieldProxy::insertionPoint() const {
  return current().insertionPoint();
}

std::optional<std::string> InputFieldProxy::documentContextBeforeInput() const {
  return current().before();
}

std::optional<std::string> InputFieldProxy::documentContextAfterInput() const {
  return current().after();
}

void InputFieldProxy::insertText(std::string_view text) {
  // A field is one line when `onReturn` is set and `takesLineBreaks` is absent or returns false.
  // Then "ab\ncd" inserts "ab", drops "cd" and runs onReturn once.
  const bool isOneLine = onReturn_ && !(takesLineBreaks_ && takesLineBreaks_());
  const auto lineEnd = isOneLine ? text.find_first_of("\r\n") : std::string_view::npos;
  if (lineEnd != 0) {
    // A computer's line ends ("\r\n", "\r") go in as the phone's one line break.
    std::string lines;
    const auto kept = text.substr(0, lineEnd);
    // A CR before an LF is dropped and the LF kept, while a lone CR becomes LF, so "a\r\nb\rc"
    // goes in as "a\nb\nc".
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (kept[i] != '\r') {
        lines += kept[i];
      } else if (i + 1 == kept.size() || kept[i + 1] != '\n') {
        lines += '\n';
      }
    }
    current().insert(lines);
    store();
  }
  if (lineEnd != std::string_view::npos) onReturn_();
}

void InputFieldProxy::deleteBackward() {
  host::EditableText& edited = current();
  // At the start there is nothing to delete, so the binding is left unwritten.
  if (edited.insertionPoint() == 0) return;
  edited.deleteBackward();
  store();
}

void InputFieldProxy::adjustTextPositionByCharacterOffset(std::int64_t offset) {
  current().moveBy(offset);
}

}  // namespace lumeno::menu
