#include "host/editable_text.h"

#include <algorithm>

#include "platform/unicode_text.h"

namespace lumeno::host {

using platform::graphemeCount;
using platform::graphemeOffset;
using platform::graphemeSlice;

namespace {
std::optional<std::string> presentUnlessEmpty(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return std::string(text);
}
}  // namespace

EditableText::EditableText(std::string text)
    : text_(std::move(text)), insertionPoint_(graphemeCount(text_)) {}

void EditableText::setText(std::string text) {
  text_ = std::move(text);
  insertionPoint_ = graphemeCount(text_);
}

void EditableText::setInsertionPoint(std::size_t clusters) {
  insertionPoint_ = std::min(clusters, graphemeCount(text_));
}

std::optional<std::string> EditableText::before(std::optional<std::size_t> limit) const {
  const std::size_t start =
      insertionPoint_ - std::min(limit.value_or(insertionPoint_), insertionPoint_);
  return presentUnlessEmpty(graphemeSlice(text_, start, insertionPoint_ - start));
}

std::optional<std::string> EditableText::after(std::optional<std::size_t> limit) const {
  return presentUnlessEmpty(
      graphemeSlice(text_, insertionPoint_, limit.value_or(platform::kTextEnd)));
}

void EditableText::insert(std::string_view text) {
  const std::size_t offset = graphemeOffset(text_, insertionPoint_);
  text_.insert(offset, text);
  // Counted on the bytes, since the inserted text may join a cluster with its neighbours.
  insertionPoint_ = graphemeCount(std::string_view(text_).substr(0, offset + text.size()));
}

void EditableText::deleteBackward() {
  if (insertionPoint_ == 0) return;
  const std::size_t start = graphemeOffset(text_, insertionPoint_ - 1);
  const std::size_t end = graphemeOffset(text_, insertionPoint_);
  text_.erase(start, end - start);
  --insertionPoint_;
}

void EditableText::moveBy(std::int64_t offset) {
  if (offset >= 0) {
    const std::size_t room = graphemeCount(text_) - insertionPoint_;
    insertionPoint_ +=
        static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(offset), room));
  } else {
    // Negated in unsigned arithmetic, so the most negative offset does not overflow.
    const std::uint64_t backward = 0 - static_cast<std::uint64_t>(offset);
    insertionPoint_ -= static_cast<std::size_t>(std::min<std::uint64_t>(backward, insertionPoint_));
  }
}

}  // namespace lumeno::host
