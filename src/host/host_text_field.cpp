#include "host/host_text_field.h"

#include <algorithm>
#include <limits>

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

HostTextField::HostTextField(platform::RunLoop& loop, std::string text)
    : loop_(&loop), text_(std::move(text)), insertionPoint_(graphemeCount(text_)) {}

void HostTextField::setText(std::string text) {
  text_ = std::move(text);
  insertionPoint_ = graphemeCount(text_);
  reportChange();
}

void HostTextField::setInsertionPoint(std::size_t clusters) {
  insertionPoint_ = std::min(clusters, graphemeCount(text_));
  reportChange();
}

std::optional<std::string> HostTextField::documentContextBeforeInput() const {
  const std::size_t limit = contextLimit_.value_or(insertionPoint_);
  const std::size_t start = insertionPoint_ - std::min(limit, insertionPoint_);
  return presentUnlessEmpty(graphemeSlice(text_, start, insertionPoint_ - start));
}

std::optional<std::string> HostTextField::documentContextAfterInput() const {
  return presentUnlessEmpty(
      graphemeSlice(text_, insertionPoint_, contextLimit_.value_or(platform::kTextEnd)));
}

void HostTextField::insertText(std::string_view text) {
  const std::size_t offset = graphemeOffset(text_, insertionPoint_);
  text_.insert(offset, text);
  // Counted on the bytes, since the inserted text may join a cluster with its neighbours.
  insertionPoint_ = graphemeCount(std::string_view(text_).substr(0, offset + text.size()));
  reportChange();
}

void HostTextField::deleteBackward() {
  if (insertionPoint_ > 0) {
    const std::size_t start = graphemeOffset(text_, insertionPoint_ - 1);
    const std::size_t end = graphemeOffset(text_, insertionPoint_);
    text_.erase(start, end - start);
    --insertionPoint_;
  }
  reportChange();
}

void HostTextField::adjustTextPositionByCharacterOffset(std::int64_t offset) {
  const std::size_t count = graphemeCount(text_);
  if (offset >= 0) {
    const auto forward = static_cast<std::uint64_t>(offset);
    insertionPoint_ +=
        static_cast<std::size_t>(std::min<std::uint64_t>(forward, count - insertionPoint_));
  } else {
    // Negated in unsigned arithmetic, so the most negative offset does not overflow.
    const std::uint64_t backward = 0 - static_cast<std::uint64_t>(offset);
    insertionPoint_ -= static_cast<std::size_t>(std::min<std::uint64_t>(backward, insertionPoint_));
  }
  reportChange();
}

void HostTextField::reportChange() {
  loop_->post([keyboard = keyboard_] {
    if (auto alive = keyboard.lock()) {
      alive->textWillChange();
      alive->textDidChange();
    }
  });
}

}  // namespace lumeno::host
