#include "host/editable_text.h"

#include <algorithm>
#include <vector>

#include "platform/unicode_text.h"

namespace lumeno::host {

namespace {

std::optional<std::string> presentUnlessEmpty(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

bool isAscii(char c) {
  return static_cast<unsigned char>(c) < 0x80;
}

// Whether clusters may be segmented from or up to `offset` alone, with the same boundaries as from
// the start of the text: two ASCII characters meet there (CR LF excepted), and no cluster rule
// (regional indicator pairs, emoji sequences, marks) reaches across an ASCII character.
bool isRestartPoint(std::string_view text, std::size_t offset) {
  if (offset == 0 || offset >= text.size()) return true;
  const char before = text[offset - 1];
  const char at = text[offset];
  return isAscii(before) && isAscii(at) && !(before == '\r' && at == '\n');
}

std::size_t restartAtOrBefore(std::string_view text, std::size_t offset) {
  while (!isRestartPoint(text, offset)) --offset;
  return offset;
}

std::size_t restartAtOrAfter(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  while (!isRestartPoint(text, offset)) ++offset;
  return offset;
}

// Calls `visit` with every cluster boundary in (from, to], as offsets into `text`.
void forEachBoundary(std::string_view text, std::size_t from, std::size_t to,
                     const std::function<bool(std::size_t)>& visit) {
  platform::forEachGraphemeBoundary(text.substr(from, to - from),
                                    [&](std::size_t boundary) { return visit(from + boundary); });
}

}  // namespace

EditableText::EditableText(std::string text) : insertionPoint_(0), offset_(0), count_(0) {
  setText(std::move(text));
}

void EditableText::setText(std::string text) {
  text_ = std::move(text);
  count_ = platform::graphemeCount(text_);
  insertionPoint_ = count_;
  offset_ = text_.size();
}

void EditableText::setInsertionPoint(std::size_t clusters) {
  const std::size_t target = std::min(clusters, count_);
  // Walks from whichever of the start, the insertion point and the end is nearest.
  const std::size_t fromHere =
      target > insertionPoint_ ? target - insertionPoint_ : insertionPoint_ - target;
  if (target < fromHere) {
    insertionPoint_ = 0;
    offset_ = 0;
  } else if (count_ - target < fromHere) {
    insertionPoint_ = count_;
    offset_ = text_.size();
  }
  moveTo(target);
}

std::optional<std::string> EditableText::before(std::optional<std::size_t> limit) const {
  const std::size_t start =
      limit ? offsetBackward(std::min(*limit, insertionPoint_)) : std::size_t{0};
  return presentUnlessEmpty(std::string_view(text_).substr(start, offset_ - start));
}

std::optional<std::string> EditableText::after(std::optional<std::size_t> limit) const {
  const std::size_t end =
      limit ? offsetForward(std::min(*limit, count_ - insertionPoint_)) : text_.size();
  return presentUnlessEmpty(std::string_view(text_).substr(offset_, end - offset_));
}

void EditableText::insert(std::string_view text) {
  splice(offset_, offset_, text);
}

void EditableText::deleteBackward() {
  if (insertionPoint_ == 0) return;
  splice(offsetBackward(1), offset_, {});
}

void EditableText::moveBy(std::int64_t offset) {
  if (offset >= 0) {
    const std::size_t room = count_ - insertionPoint_;
    moveTo(insertionPoint_ + static_cast<std::size_t>(std::min<std::uint64_t>(
                                 static_cast<std::uint64_t>(offset), room)));
  } else {
    // Negated in unsigned arithmetic, so the most negative offset does not overflow.
    const std::uint64_t backward = 0 - static_cast<std::uint64_t>(offset);
    moveTo(insertionPoint_ -
           static_cast<std::size_t>(std::min<std::uint64_t>(backward, insertionPoint_)));
  }
}

void EditableText::moveTo(std::size_t cluster) {
  if (cluster > insertionPoint_) {
    offset_ = offsetForward(cluster - insertionPoint_);
  } else if (cluster < insertionPoint_) {
    offset_ = offsetBackward(insertionPoint_ - cluster);
  }
  insertionPoint_ = cluster;
}

std::size_t EditableText::offsetForward(std::size_t clusters) const {
  std::size_t found = offset_;
  if (clusters == 0) return found;
  std::size_t left = clusters;
  forEachBoundary(text_, restartAtOrBefore(text_, offset_), text_.size(), [&](std::size_t at) {
    if (at <= offset_) return true;
    found = at;
    return --left > 0;
  });
  return found;
}

std::size_t EditableText::offsetBackward(std::size_t clusters) const {
  if (clusters == 0) return offset_;
  // Segments a stretch before the insertion point, four times longer each time it holds too few
  // clusters; the start of the text always holds enough.
  for (std::size_t span = 16 * clusters;; span *= 4) {
    const std::size_t from = restartAtOrBefore(text_, offset_ - std::min(span, offset_));
    std::vector<std::size_t> starts{from};
    forEachBoundary(text_, from, text_.size(), [&](std::size_t at) {
      if (at >= offset_) return false;
      starts.push_back(at);
      return true;
    });
    if (starts.size() >= clusters) return starts[starts.size() - clusters];
    if (from == 0) return 0;
  }
}

void EditableText::splice(std::size_t start, std::size_t end, std::string_view insertion) {
  // Boundaries before `from` and after `to` stay where they are (shifted by the edit): only the
  // stretch between two restart points around the edit is segmented, before and after it.
  const std::size_t from = start == 0 ? 0 : restartAtOrBefore(text_, start - 1);
  const std::size_t oldTo = restartAtOrAfter(text_, end + 1);
  std::size_t oldClusters = 0;
  std::size_t clustersToPoint = 0;  // in (from, offset_]
  forEachBoundary(text_, from, oldTo, [&](std::size_t at) {
    ++oldClusters;
    if (at <= offset_) ++clustersToPoint;
    return true;
  });
  const std::size_t clustersToFrom = insertionPoint_ - clustersToPoint;

  text_.replace(start, end - start, insertion);
  const std::size_t newTo = oldTo - (end - start) + insertion.size();
  const std::size_t point = start + insertion.size();
  std::size_t newClusters = 0;
  std::size_t clustersBeforePoint = 0;  // in (from, point)
  std::optional<std::size_t> boundaryAfterPoint;
  forEachBoundary(text_, from, newTo, [&](std::size_t at) {
    ++newClusters;
    if (at < point) {
      ++clustersBeforePoint;
    } else if (!boundaryAfterPoint) {
      boundaryAfterPoint = at;
    }
    return true;
  });
  count_ = count_ - oldClusters + newClusters;
  // The inserted text may join a cluster with its neighbours: the insertion point then goes after
  // the whole cluster.
  if (point == 0) {
    insertionPoint_ = 0;
    offset_ = 0;
  } else {
    insertionPoint_ = clustersToFrom + clustersBeforePoint + 1;
    offset_ = boundaryAfterPoint.value_or(text_.size());
  }
}

}  // namespace lumeno::host
