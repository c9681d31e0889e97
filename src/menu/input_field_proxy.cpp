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
  const auto lineEnd = onReturn_ ? text.find_first_of("\r\n") : std::string_view::npos;
  if (lineEnd != 0) {
    current().insert(text.substr(0, lineEnd));
    store();
  }
  if (lineEnd != std::string_view::npos) onReturn_();
}

void InputFieldProxy::deleteBackward() {
  host::EditableText& edited = current();
  if (edited.insertionPoint() == 0) return;
  edited.deleteBackward();
  store();
}

void InputFieldProxy::adjustTextPositionByCharacterOffset(std::int64_t offset) {
  current().moveBy(offset);
}

}  // namespace lumeno::menu
