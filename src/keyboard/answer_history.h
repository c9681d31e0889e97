#pragma once
// The answers the user kept: the one left in the message field when they leave the menu, or the
// one sent. They stay on the device, in the shared suite, so the containing app's "History" page
// lists and stars them and the keyboard's "Saved" entry inserts the starred ones.
//
// Stored under kAnswerHistoryKey as a list of texts, newest first, each one answer in the store's
// list encoding. At most kAnswerHistoryLimit are kept: past it the oldest answer that is not a
// favourite goes first. An entry that cannot be decoded (written by other means) is skipped on
// reading and dropped on the next write. Each change reads, changes and writes the list in one
// store transaction, so two processes keeping answers at the same moment both keep theirs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/defaults_store.h"
#include "platform/error.h"

namespace lumeno::keyboard {

inline constexpr std::string_view kAnswerHistoryKey = "answerHistory";
inline constexpr std::string_view kAnswerHistoryNextIdKey = "answerHistoryNextId";
// The containing app's history switch: the integer 0 for off; on when absent.
inline constexpr std::string_view kKeepsAnswerHistoryKey = "keepsAnswerHistory";
inline constexpr std::size_t kAnswerHistoryLimit = 500;
// An answer longer than this (bytes) is not kept: no model answer is, and the list stays small.
inline constexpr std::size_t kKeptAnswerMaximumSize = 16 * 1024;

struct KeptAnswer {
  std::int64_t id = 0;  // given by keep(); unique within the suite
  std::string text{};
  std::string feature{};  // "Openers", "Reply" or "Improve"
  std::string page{};     // the page's title, "Use her name in a poem"
  std::string tone{};     // the tone's name, "" for none
  std::int64_t time = 0;  // when it was kept: seconds since 1970-01-01 00:00 UTC
  bool isFavourite = false;

  friend bool operator==(const KeptAnswer&, const KeptAnswer&) = default;
};

class AnswerHistory {
 public:
  // `store` is the shared suite and must outlive this.
  explicit AnswerHistory(platform::DefaultsStore& store) : store_(&store) {}

  bool isOn() const;
  platform::Result<void> setOn(bool isOn);

  // Newest first.
  std::vector<KeptAnswer> entries() const;
  std::vector<KeptAnswer> favourites() const;

  // Keeps `answer` (its id is ignored) as the newest entry and returns its id; none when history
  // is off, or the text is empty or longer than kKeptAnswerMaximumSize.
  platform::Result<std::optional<std::int64_t>> keep(KeptAnswer answer);
  // Changes the text of entry `id` (another suggestion was picked). An unknown id changes nothing.
  platform::Result<void> replaceText(std::int64_t id, std::string_view text);
  platform::Result<void> setFavourite(std::int64_t id, bool isFavourite);
  // Forgets entry `id` (the answer was undone or asked for again).
  platform::Result<void> forget(std::int64_t id);
  // Forgets every entry, favourites too.
  platform::Result<void> clear();

 private:
  // Applies `change` to entry `id`; an unknown id changes nothing.
  platform::Result<void> update(std::int64_t id, const std::function<void(KeptAnswer&)>& change);
  platform::Result<void> write(const std::vector<KeptAnswer>& entries);

  platform::DefaultsStore* store_;
};

}  // namespace lumeno::keyboard
