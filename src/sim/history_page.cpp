/*
 * Shows the kept answers and lets the user star, copy and clear them. Every read and write goes
 * through a keyboard::AnswerHistory made over the shared suite on the spot, so no history object
 * is held between calls. Each change ends in finish(), which sets the notice, times it out on the
 * current run loop and reads the entries again. body() builds the page from entries_ and the two
 * flags, and its actions capture `this` to call back into the same page. A clear first sets
 * isAskingToClear_, and the next body() then draws the confirmation in place of the button.
 */
#include "sim/history_page.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "platform/unicode_text.h"
#include "prompt/tone.h"
#include "sim/app_page.h"
#include "sim/grouped_list.h"
#include "sim/phone_colors.h"
#include "ui/views.h"

namespace lumeno::sim {

namespace {

// Leading inset of each row's content; the trailing side of an entry row uses 8 so its buttons sit
// closer to the edge.
constexpr double kInset = 16;

// "Openers · Use her name in a poem · Flirty · 13 Dec 2026, 18:05"
std::string entryCaption(const keyboard::KeptAnswer& entry) {
  // An empty feature or page and a tone that parseTone does not recognise are left out, so a
  // caption can be as short as "Openers · 13 Dec 2026, 18:05"; the time is always added.
  std::vector<std::string> parts;
  if (!entry.feature.empty()) parts.push_back(entry.feature);
  if (!entry.page.empty()) parts.push_back(entry.page);
  if (auto tone = prompt::parseTone(entry.tone)) parts.emplace_back(prompt::toneLabel(*tone));
  parts.push_back(keptTimeText(entry.time));
  std::string caption;
  // " · " goes before every part but the first.
  for (const auto& part : parts) caption += (caption.empty() ? "" : " · ") + part;
  return caption;
}

// A row's symbol button, named for screen readers by what it does and the answer it does it to
// ("Copy: See you at eight"); a long answer is named by its first words.
ui::View iconButton(std::string symbol, ui::Color color, ui::Action action, std::string id,
                    std::string_view what, std::string_view answer) {
  // The slice is counted by platform::graphemeSlice; a shorter result than the whole answer means
  // the answer was cut.
  constexpr std::size_t kNamedCharacters = 60;
  std::string name = std::string(what) + ": ";
  std::string_view start = platform::graphemeSlice(answer, 0, kNamedCharacters);
  if (start.size() < answer.size()) {
    while (start.ends_with(' ')) start.remove_suffix(1);
    name.append(start).append("…");
  } else {
    name += answer;
  }
  return ui::Button(ui::Symbol(std::move(symbol)) | ui::font(ui::Font::title3()) |
                        ui::foreground(color) | ui::frame(44, 44),
                    std::move(action)) |
         ui::id(std::move(id)) | ui::accessibilityLabel(std::move(name));
}

}  // namespace

// Uses gmtime_r, so the text is UTC whatever the phone's zone. A time that cannot be broken into
// parts gives "". With the C locale, 0 gives "01 Jan 1970, 00:00".
std::string keptTimeText(std::int64_t secondsSinceEpoch) {
  const std::time_t time = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm parts{};
  if (gmtime_r(&time, &parts) == nullptr) return "";
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%d %b %Y, %H:%M", &parts);
  return std::string(text, length);
}

HistoryPage::HistoryPage(keyboard::SharedSettings& settings, std::function<void(std::string)> copy,
                         std::function<void()> redraw)
    : settings_(&settings), copy_(std::move(copy)), redraw_(std::move(redraw)) {
  // Reads the entries at once, so entries() is filled before the first open().
  reload();
}

void HistoryPage::open() {
  // The pending timer is cancelled first so a notice from an earlier visit cannot clear itself, or
  // call redraw_, after the page is shown again.
  noticeEnd_.cancel();
  notice_.reset();
  isNoticeFailure_ = false;
  isAskingToClear_ = false;
  reload();
}

bool HistoryPage::followStore() {
  auto entries = keyboard::AnswerHistory(settings_->store()).entries();
  // Whole vectors are compared, so a changed star or text counts as well as an added or removed
  // entry. On false entries_ is left alone and the caller can skip a redraw.
  if (entries == entries_) return false;
  entries_ = std::move(entries);
  return true;
}

void HistoryPage::reload() {
  entries_ = keyboard::AnswerHistory(settings_->store()).entries();
}

bool HistoryPage::isOn() const {
  return keyboard::AnswerHistory(settings_->store()).isOn();
}

platform::Result<void> HistoryPage::setOn(bool isOn) {
  auto result = keyboard::AnswerHistory(settings_->store()).setOn(isOn);
  finish(result, isOn ? "The keyboard keeps your answers again."
                      : "The keyboard keeps no answers now; those above stay until you clear "
                        "them.");
  return result;
}

platform::Result<void> HistoryPage::toggleFavourite(std::int64_t id) {
  // Looks the id up in entries_ as last read, not in the store. An unknown id gives success with
  // no store write and no notice.
  const auto entry = std::ranges::find(entries_, id, &keyboard::KeptAnswer::id);
  if (entry == entries_.end()) return {};
  // The new state is the opposite of the one last read, so two taps before a reload would both set
  // the same value.
  const bool isFavourite = !entry->isFavourite;
  auto result = keyboard::AnswerHistory(settings_->store()).setFavourite(id, isFavourite);
  finish(result,
         isFavourite ? "Starred: the keyboard's Saved entry offers it." : "No longer a favourite.");
  return result;
}

void HistoryPage::copy(std::int64_t id) {
  const auto entry = std::ranges::find(entries_, id, &keyboard::KeptAnswer::id);
  if (entry == entries_.end()) return;
  if (copy_) copy_(entry->text);
  // An empty result counts as success here, so "Copied." shows and times out like any other
  // change.
  finish({}, "Copied.");
}

void HistoryPage::askToClear() {
  // With nothing kept, the confirmation is never entered.
  isAskingToClear_ = !entries_.empty();
}

void HistoryPage::cancelClear() {
  isAskingToClear_ = false;
}

platform::Result<void> HistoryPage::clear() {
  // Leaves the confirmation before writing, so it is gone even when the clear fails and the
  // failure notice shows instead.
  isAskingToClear_ = false;
  auto result = keyboard::AnswerHistory(settings_->store()).clear();
  finish(result, "History cleared.");
  return result;
}

// A failure shows as "Not changed: <description>" in the failure colour and gets no timer, so it
// stays until open(). A success replaces any earlier notice and restarts the timer, so "Copied."
// twice in a row stays for the full kHistoryNoticeTime after the second. With no run loop on this
// thread a success notice stays as well. The entries are read again either way.
void HistoryPage::finish(const platform::Result<void>& result, std::string done) {
  isNoticeFailure_ = !result;
  notice_ = result ? std::move(done) : "Not changed: " + result.error().description;
  noticeEnd_.cancel();
  auto* loop = platform::RunLoop::current();
  if (result && loop != nullptr) {
    noticeEnd_ = loop->postDelayed(kHistoryNoticeTime, [this] {
      notice_.reset();
      if (redraw_) redraw_();
    });
  }
  reload();
}

ui::View HistoryPage::entryRow(const keyboard::KeptAnswer& entry) {
  // The ids use the entry's own id: id 7 gives "history.star.7", "history.copy.7" and
  // "history.entry.7".
  const std::string number = std::to_string(entry.id);
  ui::View texts = ui::VStack({ui::Text(entry.text) | ui::font(ui::Font::body()) |
                                   ui::foreground(ui::Color::primary()) | ui::lineLimit(0),
                               ui::Text(entryCaption(entry)) | ui::font(ui::Font::footnote()) |
                                   ui::foreground(colors::secondaryText()) | ui::lineLimit(0)},
                              {.alignment = ui::Alignment::leading, .spacing = 4}) |
                   ui::frame({.maxWidth = ui::kInfinity, .alignment = ui::Alignment::leading});
  // The id is copied so the actions hold no reference into entries_, which reload() replaces.
  const std::int64_t id = entry.id;
  return ui::HStack({std::move(texts),
                     iconButton(
                         entry.isFavourite ? "star.fill" : "star", colors::tint(),
                         [this, id] { (void)toggleFavourite(id); }, "history.star." + number,
                         "Favourite", entry.text),
                     iconButton(
                         "doc.on.doc", colors::tint(), [this, id] { copy(id); },
                         "history.copy." + number, "Copy", entry.text)},
                    {.spacing = 4}) |
         ui::padding({.top = 8, .leading = kInset, .bottom = 8, .trailing = 8}) |
         ui::background(colors::cell()) | ui::id("history.entry." + number);
}

ui::View HistoryPage::body(ui::Action back) {
  // The switch's action reads isOn() when tapped, not the value drawn, so a stale page still flips
  // the stored state.
  std::vector<ui::View> parts{groupedSection(
      "",
      {switchRow(
          "Keep history", isOn(), [this] { (void)setOn(!isOn()); }, "history.switch")},
      "The answer you leave in a message, or send, is kept here with its feature, page, tone and "
      "time: the last 500. Nothing of it leaves this phone.")};
  std::vector<ui::View> rows;
  for (const auto& entry : entries_) rows.push_back(entryRow(entry));
  // With no entries, a placeholder row keeps the "ANSWERS" section from being empty.
  if (rows.empty()) {
    rows.push_back(
        ui::Text("No answers yet.") | ui::font(ui::Font::body()) |
        ui::foreground(colors::secondaryText()) |
        ui::frame(
            {.maxWidth = ui::kInfinity, .minHeight = 44, .alignment = ui::Alignment::leading}) |
        ui::padding({.leading = kInset, .trailing = kInset}) | ui::background(colors::cell()) |
        ui::id("history.empty"));
  }
  parts.push_back(
      groupedSection("ANSWERS", std::move(rows), "The star keeps an answer as a favourite."));
  // entries_ is checked again because a reload can empty it after askToClear().
  if (isAskingToClear_ && !entries_.empty()) {
    // The starred answers are part of the history: clearing it forgets them too, and says so.
    const bool hasFavourites = std::ranges::any_of(entries_, &keyboard::KeptAnswer::isFavourite);
    parts.push_back(confirmationSection(
        hasFavourites ? "Clear all history? Your starred answers go too."
                      : "Clear all history? This cannot be undone.",
        "Clear", [this] { (void)clear(); }, [this] { cancelClear(); }, "history.clear"));
  } else {
    // The button is disabled while there is nothing to clear; it shares the "history.clear" id
    // with the confirmation's prefix.
    parts.push_back(groupedSection(
        "", {destructiveButtonRow(
                "Clear history", [this] { askToClear(); }, "history.clear", !entries_.empty())}));
  }
  // What the last change did ("Copied.") floats over the page's foot, so the answers do not move
  // down; the page gets room below its last section to scroll clear of it. The page is drawn in
  // the same place with or without it, so it keeps its scroll position.
  ui::View notice = ui::EmptyView();
  if (notice_) {
    constexpr double kNoticeRoom = 64;
    // The spacer is added only while a notice shows, giving the last section 64 points to scroll
    // above it.
    parts.push_back(ui::Spacer() | ui::frame({.height = kNoticeRoom}));
    notice =
        ui::Text(*notice_) | ui::font(ui::Font::footnote()) |
        ui::foreground(isNoticeFailure_ ? colors::failureText() : ui::Color::primary()) |
        ui::lineLimit(0) | ui::multilineTextAlignment(ui::TextAlignment::center) |
        ui::padding({.top = 10, .leading = 16, .bottom = 10, .trailing = 16}) |
        ui::background(ui::ShapeView(ui::Shape::capsule()) | ui::foreground(colors::cell())) |
        ui::shadow({.color = ui::Color::black().opacity(0.2), .radius = 8, .y = 2}) |
        ui::padding({.leading = 24, .bottom = 16, .trailing = 24}) | ui::id("history.notice") |
        ui::accessibilityNotice(isNoticeFailure_ ? ui::NoticeKind::alert : ui::NoticeKind::status);
  }
  // Bottom alignment puts the notice over the page's foot; an EmptyView takes its place when there
  // is none.
  return ui::ZStack(
      {settingsSubpage("History", std::move(parts), std::move(back), "containingHistory"),
       std::move(notice)},
      ui::Alignment::bottom);
}

}  // namespace lumeno::sim
