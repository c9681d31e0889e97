#pragma once
// The keyboard's only way to reach a text field: read the text around the insertion point, insert,
// delete one character backward, move the insertion point. Characters are user-perceived
// characters (grapheme clusters). No operation fails: what cannot be done is done as far as it can.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumeno::host {

class TextDocumentProxy {
 public:
  virtual ~TextDocumentProxy() = default;

  // The text before / after the insertion point as far as the field exposes it; absent when the
  // field exposes nothing on that side.
  virtual std::optional<std::string> documentContextBeforeInput() const = 0;
  virtual std::optional<std::string> documentContextAfterInput() const = 0;

  // Inserts `text` at the insertion point and leaves the insertion point after it.
  virtual void insertText(std::string_view text) = 0;
  // Deletes the character before the insertion point; nothing at the start of the text.
  virtual void deleteBackward() = 0;
  // Moves the insertion point by `offset` characters (negative: backward), stopping at either end.
  virtual void adjustTextPositionByCharacterOffset(std::int64_t offset) = 0;
};

}  // namespace lumeno::host
