/*
 * Keeps retired digests and showing counts in the shared settings, or in this object's own members
 * when `settings_` is null, choosing the store on every read and write. The retired list is a
 * single string: `dismiss` splits it, appends the digest only if absent, joins it again and writes
 * it back whole. `countAppearance` reads a count, stores it plus one and may then call `dismiss`.
 */
#include "menu/explanation_cards.h"

#include <algorithm>
#include <ranges>
#include <vector>

#include "platform/console.h"

namespace lumeno::menu {

namespace {

constexpr char kSeparator = ';';

void logFailure(const platform::Result<void>& written) {
  if (!written) platform::consoleLog("[error] " + written.error().description);
}

std::vector<std::string> splitKeys(const std::string& keys) {
  std::vector<std::string> list;
  // An empty stored string gives an empty list, so the first dismissal joins to the digest alone:
  // "" plus "ab" gives "ab", and then "ab;cd".
  if (keys.empty()) return list;
  for (auto part : keys | std::views::split(kSeparator))
    list.emplace_back(part.begin(), part.end());
  return list;
}

std::string joinKeys(const std::vector<std::string>& list) {
  std::string joined;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) joined += kSeparator;
    joined += list[i];
  }
  return joined;
}

}  // namespace

std::string ExplanationCards::dismissedKeys() const {
  return settings_ ? settings_->dismissKeys() : memoryDismissedKeys_;
}

bool ExplanationCards::isDismissed(std::string_view digest) const {
  return dismissedKeys().find(digest) != std::string::npos;
}

std::int64_t ExplanationCards::shownCount(std::string_view digest) const {
  if (settings_) return settings_->shownCount(digest);
  const auto found = memoryCounts_.find(digest);
  return found == memoryCounts_.end() ? 0 : found->second;
}

void ExplanationCards::countAppearance(const std::string& digest) {
  const std::int64_t count = shownCount(digest) + 1;
  if (settings_) {
    logFailure(settings_->setShownCount(digest, count));
  } else {
    memoryCounts_[digest] = count;
  }
  // Showings 1 to 3 keep the card. The fourth makes the count 4, which exceeds kHintShowings and
  // retires the card.
  if (count > kHintShowings) dismiss(digest);
}

void ExplanationCards::dismiss(const std::string& digest) {
  std::vector<std::string> list = splitKeys(dismissedKeys());
  if (std::ranges::find(list, digest) == list.end()) list.push_back(digest);
  setDismissedKeys(joinKeys(list));
}

void ExplanationCards::setDismissedKeys(const std::string& keys) {
  if (settings_) {
    logFailure(settings_->setDismissKeys(keys));
  } else {
    memoryDismissedKeys_ = keys;
  }
}

}  // namespace lumeno::menu
