#pragma once
// The containing app's "History" page: the answers the keyboard kept, newest first, each with
// where it was asked for, its tone and when, a star that keeps it as a favourite (the keyboard's
// "Saved" entry offers those) and a way to copy it. A switch turns the history off and "Clear
// history" forgets everything. Nothing of it leaves the phone.
//
// The page reads the shared suite when it is shown (reload()) and after each change, so answers
// the keyboard kept meanwhile appear. Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/answer_history.h"
#include "keyboard/shared_settings.h"
#include "platform/error.h"
#include "platform/run_loop.h"
#include "ui/modifier.h"
#include "ui/view.h"

namespace lumeno::sim {

// "13 Dec 2026, 18:05" in UTC, from seconds since 1970.
std::string keptTimeText(std::int64_t secondsSinceEpoch);

// How long a change's notice ("Copied.") stays over the page; a failure's stays until the page is
// opened again.
inline constexpr std::chrono::seconds kHistoryNoticeTime{2};

class HistoryPage {
 public:
  // `settings` is the app group's suite and must outlive the page; `copy` puts a text on the
  // phone's pasteboard; `redraw` is called when the page changes by itself (a notice goes away).
  HistoryPage(keyboard::SharedSettings& settings, std::function<void(std::string)> copy,
              std::function<void()> redraw = {});

  // Shows the page afresh: the kept answers as stored now, with no notice of an earlier visit.
  void open();
  void reload();
  // Reads the entries again (`lumeno history clear`, or an answer the keyboard kept while the page
  // is shown); gives back whether they changed.
  bool followStore();
  const std::vector<keyboard::KeptAnswer>& entries() const { return entries_; }
  bool isOn() const;
  platform::Result<void> setOn(bool isOn);
  platform::Result<void> toggleFavourite(std::int64_t id);
  void copy(std::int64_t id);
  platform::Result<void> clear();
  // "Clear history" asks first (saying whether starred answers go too); clear() or cancelClear()
  // answers.
  void askToClear();
  void cancelClear();
  bool isAskingToClear() const { return isAskingToClear_; }
  const std::optional<std::string>& notice() const { return notice_; }

  ui::View body(ui::Action back);

 private:
  // Says what failed, or `done` when nothing did, and reads the entries again.
  void finish(const platform::Result<void>& result, std::string done);
  ui::View entryRow(const keyboard::KeptAnswer& entry);

  keyboard::SharedSettings* settings_;
  std::function<void(std::string)> copy_;
  std::function<void()> redraw_;
  std::vector<keyboard::KeptAnswer> entries_;
  std::optional<std::string> notice_;
  bool isNoticeFailure_ = false;
  bool isAskingToClear_ = false;
  platform::TaskHandle noticeEnd_;
};

}  // namespace lumeno::sim
