#pragma once
// The containing app's "History" page: the answers the keyboard kept, newest first, each with
// where it was asked for, its tone and when, a star that keeps it as a favourite (the keyboard's
// "Saved" entry offers those) and a way to copy it. A switch turns the history off and "Clear
// history" forgets everything. Nothing of it leaves the phone.
//
// The page reads the shared suite when it is shown (reload()) and after each change, so answers
// the keyboard kept meanwhile appear. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/answer_history.h"
#include "keyboard/shared_settings.h"
#include "platform/error.h"
#include "ui/modifier.h"
#include "ui/view.h"

namespace lumeno::sim {

// "13 Dec 2026, 18:05" in UTC, from seconds since 1970.
std::string keptTimeText(std::int64_t secondsSinceEpoch);

class HistoryPage {
 public:
  // `settings` is the app group's suite and must outlive the page; `copy` puts a text on the
  // phone's pasteboard.
  HistoryPage(keyboard::SharedSettings& settings, std::function<void(std::string)> copy);

  void reload();
  const std::vector<keyboard::KeptAnswer>& entries() const { return entries_; }
  bool isOn() const;
  platform::Result<void> setOn(bool isOn);
  platform::Result<void> toggleFavourite(std::int64_t id);
  void copy(std::int64_t id);
  platform::Result<void> clear();
  const std::optional<std::string>& notice() const { return notice_; }

  ui::View body(ui::Action back);

 private:
  // Says what failed, or `done` when nothing did, and reads the entries again.
  void finish(const platform::Result<void>& result, std::string done);
  ui::View entryRow(const keyboard::KeptAnswer& entry);

  keyboard::SharedSettings* settings_;
  std::function<void(std::string)> copy_;
  std::vector<keyboard::KeptAnswer> entries_;
  std::optional<std::string> notice_;
  bool isNoticeFailure_ = false;
};

}  // namespace lumeno::sim
