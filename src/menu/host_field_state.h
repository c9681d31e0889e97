#pragma once
// The host field as the text document proxy shows it around the insertion point, and the few
// questions the menu asks about it before and after it writes: is there text to improve, does an
// answer need a space before it, and how the field is put back exactly as it was (Undo).

#include <string>
#include <string_view>

#include "host/text_document_proxy.h"

namespace lumeno::menu {

struct HostFieldState {
  std::string before;  // the text before the insertion point ("" when the host shows none)
  std::string after;   // the text after it
  std::string text() const { return before + after; }
  friend bool operator==(const HostFieldState&, const HostFieldState&) = default;
};

HostFieldState readHostFieldState(const host::TextDocumentProxy& proxy);

// Whether `text` holds nothing but white space (Unicode White_Space); true for "".
bool isBlank(std::string_view text);

// Whether an answer inserted after `before` needs one space to keep it apart from the word that
// ends there: `before` ends in a character that is not white space. Ill-formed UTF-8 counts as a
// character.
bool needsSeparatingSpace(std::string_view before);

// Whether an answer inserted before `after` needs one space to keep it apart from the word that
// starts there, as a phone's keyboard spaces an inserted word: `after` starts with a character
// that is neither white space nor punctuation that hangs on the word before it (". , ! ? ; :",
// closing brackets and quotes, dashes). "" needs none. Ill-formed UTF-8 counts as a character.
bool needsSpaceAfter(std::string_view after);

// Turns the field from `current` (as the proxy shows it now) into `wanted`, insertion point
// included, with the proxy's own operations: to the end, delete everything, insert, step back.
void rewriteHostField(host::TextDocumentProxy& proxy, const HostFieldState& current,
                      const HostFieldState& wanted);

}  // namespace lumeno::menu
