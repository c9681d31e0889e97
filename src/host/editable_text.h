#pragma once
// A text with an insertion point, edited the way a text field edits: the model behind every text
// proxy (the host's field, the keyboard's own field). The insertion point counts grapheme clusters
// from the start; nothing throws and every position is clamped to the text.
//
// A key press costs the same on a long text as on a short one: the insertion point's byte offset
// and the number of clusters are kept, and an edit or a move segments only the text around it.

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
  // The insertion point in bytes from the start of the text.
  std::size_t insertionOffset() const { return offset_; }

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
  // The byte offset `clusters` forward / backward from the insertion point (within the text).
  std::size_t offsetForward(std::size_t clusters) const;
  std::size_t offsetBackward(std::size_t clusters) const;
  void moveTo(std::size_t cluster);
  // Replaces the bytes [start, end) around the insertion point with `insertion` and puts the
  // insertion point at the first cluster boundary at or after the inserted text.
  void splice(std::size_t start, std::size_t end, std::string_view insertion);

  std::string text_;
  std::size_t insertionPoint_;
  std::size_t offset_;  // the insertion point in bytes
  std::size_t count_;   // clusters in the whole text
};

}  // namespace lumeno::host
