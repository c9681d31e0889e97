/*
 * Forwards the phone keyboard's text operations to whichever containing-app field currently has
 * focus. When no field has focus, the operations do nothing. A line end in inserted text moves the
 * focus on instead of being inserted.
 */
#include "sim/focused_field_typing.h"

namespace lumeno::sim {

// The byte is cast to unsigned, so the bytes of multi-byte UTF-8 characters (0x80 and above) are
// kept. Only ASCII controls and DEL are dropped.
std::string oneLine(std::string_view text) {
  std::string line;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) line += c;
  }
  return line;
}

std::optional<std::string> FocusedFieldTyping::documentContextBeforeInput() const {
  auto* field = focused_();
  return field ? field->documentContextBeforeInput() : std::nullopt;
}

std::optional<std::string> FocusedFieldTyping::documentContextAfterInput() const {
  auto* field = focused_();
  return field ? field->documentContextAfterInput() : std::nullopt;
}

// Only the part before the first CR or LF is inserted, and the rest is discarded. For example,
// "ab\ncd" inserts "ab" and then calls `focusNext_`. `focusNext_` runs even when no field has
// focus.
void FocusedFieldTyping::insertText(std::string_view text) {
  const auto lineEnd = text.find_first_of("\r\n");
  if (auto* field = focused_()) field->insertText(oneLine(text.substr(0, lineEnd)));
  if (lineEnd != std::string_view::npos) focusNext_();
}

void FocusedFieldTyping::deleteBackward() {
  if (auto* field = focused_()) field->deleteBackward();
}

void FocusedFieldTyping::adjustTextPositionByCharacterOffset(std::int64_t offset) {
  if (auto* field = focused_()) field->adjustTextPositionByCharacterOffset(offset);
}

}  // namespace lumeno::sim
