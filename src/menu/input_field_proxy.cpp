#include "menu/input_field_proxy.h"

#include "platform/unicode_text.h"

namespace lumeno::menu {

std::string InputFieldProxy::current() const {
  std::string text = text_ ? text_.get() : std::string();
  if (text != lastText_) {
    insertionPoint_ = platform::graphemeCount(text);
    lastText_ = text;
  }
  return text;
}

void InputFieldProxy::store(std::string text, std::size_t insertionPoint) {
  lastText_ = text;
  insertionPoint_ = insertionPoint;
  if (text_) text_.set(std::move(text));
}

std::size_t InputFieldProxy::insertionPoint() const {
  current();
  return insertionPoint_;
}

std::optional<std::string> InputFieldProxy::documentContextBeforeInput() const {
  const std::string text = current();
  if (insertionPoint_ == 0) return std::nullopt;
  return std::string(platform::graphemeSlice(text, 0, insertionPoint_));
}

std::optional<std::string> InputFieldProxy::documentContextAfterInput() const {
  const std::string text = current();
  const std::string_view after = platform::graphemeSlice(text, insertionPoint_);
  if (after.empty()) return std::nullopt;
  return std::string(after);
}

void InputFieldProxy::insertText(std::string_view inserted) {
  std::string text = current();
  const std::size_t offset = platform::graphemeOffset(text, insertionPoint_);
  text.insert(offset, inserted);
  // Counted in the new text: the inserted characters may join the ones around them.
  const std::size_t point =
      platform::graphemeCount(std::string_view(text).substr(0, offset + inserted.size()));
  store(std::move(text), point);
}

void InputFieldProxy::deleteBackward() {
  std::string text = current();
  if (insertionPoint_ == 0) return;
  const std::size_t start = platform::graphemeOffset(text, insertionPoint_ - 1);
  const std::size_t end = platform::graphemeOffset(text, insertionPoint_);
  text.erase(start, end - start);
  store(std::move(text), insertionPoint_ - 1);
}

void InputFieldProxy::adjustTextPositionByCharacterOffset(std::int64_t offset) {
  const std::string text = current();
  const auto length = static_cast<std::int64_t>(platform::graphemeCount(text));
  const auto point = static_cast<std::int64_t>(insertionPoint_);
  // Compared before adding, so no offset can overflow.
  if (offset >= 0) {
    insertionPoint_ = static_cast<std::size_t>(offset > length - point ? length : point + offset);
  } else {
    insertionPoint_ = static_cast<std::size_t>(offset < -point ? 0 : point + offset);
  }
}

}  // namespace lumeno::menu
