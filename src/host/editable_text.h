#pragma once
// A text with an insertion point, edited the way a text field edits: the model behind every text
// proxy (the host's field, the keyboard's own field). The insertion point counts grapheme clusters
// from the start; nothing throws and every position is clamped to the text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumeno::host {

class EditableText {
 public:
  // The insertion point starts at the end.
  explicit EditableText(std::string text = {});

  const std::string& text() const { return text_; }
  std::size_t insertionPoint() const { return insertionPoint_; }

  // Replaces the whole text; the insertion point goes to its end.
  void setText(std::string text);
  void setInsertionPoint(std::size_t clusters);

  // Up to `limit` clusters before / after the insertion point (all of them without a limit);
  // absent when there are none.
  std::optional<std::string> before(std::optional<std::size_t> limit = std::nullopt) const;
  std::optional<std::string> after(std::optional<std::size_t> limit = std::nullopt) const;

  // Inserts at the insertion point and leaves it after the inserted text.
  void insert(std::string_view text);
  // Deletes the cluster before the insertion point, if there is one.
  void deleteBackward();
  // Moves the insertion point by `offset` clusters (negative: backward), stopping at either end.
  void moveBy(std::int64_t offset);

 private:
  std::string text_;
  std::size_t insertionPoint_;
};

}  // namespace lumeno::host
