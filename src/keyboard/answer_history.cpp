/*
 * Stores kept answers as a list of encoded texts in the defaults store. Each entry becomes seven
 * text fields in a fixed order. Reads decode every entry and skip the ones that fail. Every change
 * goes through one store transaction that reads the whole list, edits it in memory and writes it
 * back through write().
 */
#include "keyboard/answer_history.h"

#include <algorithm>
#include <charconv>

#include "platform/text_list_encoding.h"

namespace lumeno::keyboard {

namespace {

// The fields of one entry, in this order.
enum Field : std::size_t { kId, kTime, kFeature, kPage, kTone, kFavourite, kText, kFieldCount };

// Accepts only text that parses entirely as a decimal integer: "42" gives 42, while "42x" and ""
// give none.
std::optional<std::int64_t> number(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The field order here must match Field, which decode indexes by.
std::string encode(const KeptAnswer& answer) {
  return platform::encodeTextList({std::to_string(answer.id), std::to_string(answer.time),
                                   answer.feature, answer.page, answer.tone,
                                   answer.isFavourite ? "1" : "0", answer.text});
}

std::optional<KeptAnswer> decode(std::string_view data) {
  const auto fields = platform::decodeTextList(data);
  // A list with a missing or extra field is rejected as a whole.
  if (!fields || fields->size() != kFieldCount) return std::nullopt;
  const auto id = number((*fields)[kId]);
  const auto time = number((*fields)[kTime]);
  if (!id || !time) return std::nullopt;
  return KeptAnswer{.id = *id,
                    .text = (*fields)[kText],
                    .feature = (*fields)[kFeature],
                    .page = (*fields)[kPage],
                    .tone = (*fields)[kTone],
                    .time = *time,
                    .isFavourite = (*fields)[kFavourite] == "1"};
}

}  // namespace

bool AnswerHistory::isOn() const {
  // An absent integer is an empty optional, which is unequal to 0, so a missing switch reads as
  // on.
  return store_->integer(kKeepsAnswerHistoryKey) != 0;
}

platform::Result<void> AnswerHistory::setOn(bool isOn) {
  return store_->setInteger(kKeepsAnswerHistoryKey, isOn ? 1 : 0);
}

std::vector<KeptAnswer> AnswerHistory::entries() const {
  std::vector<KeptAnswer> entries;
  for (const std::string& data :
       store_->textList(kAnswerHistoryKey).value_or(std::vector<std::string>{})) {
    if (auto entry = decode(data)) entries.push_back(*std::move(entry));
  }
  return entries;
}

std::vector<KeptAnswer> AnswerHistory::favourites() const {
  std::vector<KeptAnswer> favourites = entries();
  std::erase_if(favourites, [](const KeptAnswer& entry) { return !entry.isFavourite; });
  return favourites;
}

platform::Result<std::optional<std::int64_t>> AnswerHistory::keep(KeptAnswer answer) {
  // These cases return an empty id without touching the store; the limit counts bytes, not
  // characters.
  if (!isOn() || answer.text.empty() || answer.text.size() > kKeptAnswerMaximumSize) {
    return std::nullopt;
  }
  std::int64_t id = 0;
  auto kept = store_->inTransaction([&]() -> platform::Result<void> {
    // The counter starts at 1 and is stored before the list, so each kept answer gets a fresh id.
    // clear() leaves the counter alone, so ids are not reused after a clear.
    id = store_->integer(kAnswerHistoryNextIdKey).value_or(1);
    if (auto counted = store_->setInteger(kAnswerHistoryNextIdKey, id + 1); !counted) {
      return counted;
    }
    std::vector<KeptAnswer> all = entries();
    answer.id = id;
    all.insert(all.begin(), answer);
    // Eviction scans from the back for the oldest non-favourite. With 501 entries and the last two
    // starred, index 498 is erased. If every entry is starred, the last one goes.
    while (all.size() > kAnswerHistoryLimit) {
      const auto oldest = std::find_if(all.rbegin(), all.rend(),
                                       [](const KeptAnswer& entry) { return !entry.isFavourite; });
      // std::next(oldest).base() turns the reverse iterator into a forward one on the same
      // element.
      all.erase(oldest == all.rend() ? all.end() - 1 : std::next(oldest).base());
    }
    return write(all);
  });
  if (!kept) return std::unexpected(kept.error());
  return id;
}

platform::Result<void> AnswerHistory::replaceText(std::int64_t id, std::string_view text) {
  return update(id, [text](KeptAnswer& entry) { entry.text = std::string(text); });
}

platform::Result<void> AnswerHistory::setFavourite(std::int64_t id, bool isFavourite) {
  return update(id, [isFavourite](KeptAnswer& entry) { entry.isFavourite = isFavourite; });
}

platform::Result<void> AnswerHistory::update(std::int64_t id,
                                             const std::function<void(KeptAnswer&)>& change) {
  return store_->inTransaction([&]() -> platform::Result<void> {
    std::vector<KeptAnswer> all = entries();
    const auto entry = std::ranges::find(all, id, &KeptAnswer::id);
    // An unknown id returns success and writes nothing.
    if (entry == all.end()) return {};
    change(*entry);
    return write(all);
  });
}

platform::Result<void> AnswerHistory::forget(std::int64_t id) {
  return store_->inTransaction([&]() -> platform::Result<void> {
    std::vector<KeptAnswer> all = entries();
    // Writes only when something was removed.
    if (std::erase_if(all, [id](const KeptAnswer& entry) { return entry.id == id; }) == 0) {
      return {};
    }
    return write(all);
  });
}

platform::Result<void> AnswerHistory::clear() {
  // Removes the list key only; the switch and the id counter stay.
  auto removed = store_->remove(kAnswerHistoryKey);
  if (!removed) return std::unexpected(removed.error());
  return {};
}

// Rewrites the whole list, so entries that entries() skipped as undecodable are gone after any
// write.
platform::Result<void> AnswerHistory::write(const std::vector<KeptAnswer>& entries) {
  std::vector<std::string> data;
  data.reserve(entries.size());
  for (const KeptAnswer& entry : entries) data.push_back(encode(entry));
  return store_->setTextList(kAnswerHistoryKey, data);
}

}  // namespace lumeno::keyboard
