/*
 * Keeps the page's drafts beside the copy of what the store last returned. reload copies the saved
 * settings into the url, model and key drafts, and hasUnsavedChanges compares the two; that
 * comparison decides whether Save and Discard appear. A successful save goes through the store and
 * then calls reload, so the page shows what is now stored. Typing reaches the drafts through three
 * InputFieldProxy objects bound to draft(), chosen by the focused field. A test's answer may come
 * back on any thread, is posted to the run loop, and is kept only if the page is alive and the
 * answer's number is still the latest.
 */
#include "sim/back_end_page.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "sim/app_page.h"
#include "sim/focused_field_typing.h"
#include "sim/grouped_list.h"
#include "sim/phone_colors.h"
#include "ui/views.h"

namespace lumeno::sim {

namespace {

// Row labels; kOffline is also the summary for the offline choice.
constexpr std::string_view kOffline = "Offline samples";
constexpr std::string_view kServer = "OpenAI-compatible server";

// Gives the view id for each field's row. The return after the switch only catches a value outside
// the three cases.
std::string fieldId(BackEndField field) {
  switch (field) {
    case BackEndField::url:
      return "backEnd.url";
    case BackEndField::model:
      return "backEnd.model";
    case BackEndField::key:
      return "backEnd.key";
  }
  return "backEnd.url";
}

// What a page without a store answers when asked to change something.
std::unexpected<platform::Error> noStore() {
  return std::unexpected(platform::Error{"BackEndPage", 1, "this phone keeps no back end"});
}

}  // namespace

// The bindings, proxies and typing_ lambdas all capture this, so the page has to stay where it was
// built. typing_ gets two callbacks: one returns the focused field's proxy (null when nothing has
// focus), and one handles Return by moving focus on.
BackEndPage::BackEndPage(platform::RunLoop& loop, BackEndStore* store,
                         std::function<void()> changed, std::function<void()> invalidate)
    : loop_(&loop),
      store_(store),
      changed_(std::move(changed)),
      invalidate_(std::move(invalidate)),
      inputs_{menu::InputFieldProxy(binding(BackEndField::url)),
              menu::InputFieldProxy(binding(BackEndField::model)),
              menu::InputFieldProxy(binding(BackEndField::key))},
      typing_(std::make_unique<FocusedFieldTyping>(
          [this] { return focused_ ? &fieldProxy(*focused_) : nullptr; },
          [this] { focusNext(); })) {
  // Starts from what is stored, with no focus, no notice and no test under way.
  reload();
}

BackEndPage::~BackEndPage() = default;

// Every write is passed through oneLine before it lands in the draft. Any edit clears the notice
// from the last save or choice.
ui::Binding<std::string> BackEndPage::binding(BackEndField field) {
  return {[this, field] { return draft(field); },
          [this, field](std::string text) {
            draft(field) = oneLine(text);
            notice_.reset();
          }};
}

// Returns a reference, so bindings edit the member itself. The trailing return only covers a value
// outside the enum.
std::string& BackEndPage::draft(BackEndField field) {
  switch (field) {
    case BackEndField::url:
      return url_;
    case BackEndField::model:
      return model_;
    case BackEndField::key:
      return key_;
  }
  return url_;
}

// Indexes by the enum's value (url 0, model 1, key 2), which matches the order inputs_ is built
// in.
menu::InputFieldProxy& BackEndPage::fieldProxy(BackEndField field) {
  return inputs_[static_cast<std::size_t>(field)];
}

void BackEndPage::reload() {
  // Without a store, the page loads a default SavedBackEnd. Its isServer is false, so the page
  // shows the offline samples.
  auto stored = store_ ? store_->load() : platform::Result<SavedBackEnd>(SavedBackEnd{});
  notice_.reset();
  // A failed load does not stop the page: it falls back to defaults. The notice is set after the
  // reset above so that it survives.
  if (!stored) setNotice("The saved back end cannot be read: " + stored.error().description, true);
  saved_ = stored.value_or(SavedBackEnd{});
  isServerChosen_ = saved_.isServer;
  // A fixed URL gets an empty draft, because its row shows the fixed value instead of a field.
  url_ = isFixed(saved_.url) ? "" : saved_.url.shown;
  model_ = saved_.savedModel;
  // The saved key is known only masked, so the key draft always starts empty; an empty draft sends
  // no key on save.
  key_.clear();
  focused_.reset();
  answer_.reset();
  // A test still under way answers a page that has started over: its answer is dropped.
  answeredCheck_ = ++checkNumber_;
}

void BackEndPage::reopen() {
  if (!hasUnsavedChanges()) {
    reload();
    return;
  }
  // With unsaved changes, only saved_ is refreshed, and the drafts and the chosen side stay.
  // Focus, the answer and any test under way are dropped, just as reload would drop them.
  followStore();
  focused_.reset();
  answer_.reset();
  // Setting both counters to the same new number ends isTesting and makes any pending answer's
  // number stale.
  answeredCheck_ = ++checkNumber_;
  if (hasUnsavedChanges()) setNotice("Your changes from before are not saved yet.", false);
}

void BackEndPage::discard() {
  // reload clears the notice, which is why the message is set after it.
  reload();
  setNotice("Changes discarded.", false);
}

// Returns false when there is no store, when the load fails, or when nothing changed. With unsaved
// changes, only saved_ is replaced, so drafts are measured against the new stored values from then
// on. Otherwise the page reloads but asks to keep the focused field; focus() leaves focus empty if
// that field is no longer editable.
bool BackEndPage::followStore() {
  if (!store_) return false;
  auto stored = store_->load();
  if (!stored || *stored == saved_) return false;
  if (hasUnsavedChanges()) {
    saved_ = *std::move(stored);
    return true;
  }
  const auto focused = focused_;
  reload();
  focus(focused);
  return true;
}

// With offline chosen, there is a change only when a server is saved and its URL is not fixed,
// since Save would reset it. With the server chosen, there is nothing to save if URL and model are
// both fixed. Choosing a server over saved offline samples is a change by itself. Otherwise an
// edited URL or model draft counts, and so does any typed key. Example: saved URL x with draft y
// makes urlChanged true.
bool BackEndPage::hasUnsavedChanges() const {
  if (!isServerChosen_) return saved_.isServer && !isFixed(saved_.url);
  if (isFixed(saved_.url) && isFixed(saved_.model)) return false;
  if (!saved_.isServer) return true;
  const bool urlChanged = !isFixed(saved_.url) && url_ != saved_.url.shown;
  const bool modelChanged = !isFixed(saved_.model) && model_ != saved_.savedModel;
  return urlChanged || modelChanged || !key_.empty();
}

// Reports the saved choice, not the one on screen, and gives "Server" for any server.
std::string BackEndPage::choiceSummary() const {
  return std::string(saved_.isServer ? "Server" : kOffline);
}

void BackEndPage::setNotice(std::string text, bool isFailure) {
  notice_ = Outcome{.isFailure = isFailure, .text = std::move(text)};
}

void BackEndPage::chooseOffline() {
  // With a fixed URL, the server cannot be left, so the call does nothing. Otherwise focus drops
  // because the server's fields disappear; the drafts stay and nothing is saved.
  if (isFixed(saved_.url)) return;
  focus(std::nullopt);
  isServerChosen_ = false;
  notice_.reset();
}

platform::Result<void> BackEndPage::saveOffline() {
  // Without a store, this fails with noStore's error, which is shown as the notice and returned.
  if (auto reset = store_ ? store_->reset() : noStore(); !reset) {
    setNotice("Not changed: " + reset.error().description, true);
    return reset;
  }
  // What was typed stays on the page, in case the server is chosen again.
  const std::string url = url_;
  const std::string model = model_;
  const std::string key = key_;
  // reload would refill the drafts from the reset store, so the copies made above are put back
  // after it.
  reload();
  url_ = url;
  model_ = model;
  key_ = key;
  setNotice("Saved: the keyboard writes offline samples.", false);
  // changed_ runs only after a successful save, once the notice is set.
  if (changed_) changed_();
  return {};
}

void BackEndPage::chooseServer() {
  // Only shows the fields again; drafts kept from before reappear unchanged.
  isServerChosen_ = true;
  notice_.reset();
}

platform::Result<void> BackEndPage::save() {
  // Focus is dropped first, so the phone's keyboard goes down whatever the outcome.
  focus(std::nullopt);
  if (!hasUnsavedChanges()) return {};
  if (!isServerChosen_) return saveOffline();
  platform::Result<void> saved;
  // A fixed model is sent again as saved. Otherwise the draft is sent, and an empty draft means
  // the default model.
  const std::string model = isFixed(saved_.model) ? saved_.savedModel : model_;
  if (isFixed(saved_.url)) {
    // With the URL fixed, only the model can be saved.
    saved = store_ ? store_->saveModel(model) : noStore();
  } else {
    // The key is sent only when one was typed and the key is not fixed. nullopt leaves it to the
    // store whether the saved key stays.
    const std::optional<std::string_view> key =
        key_.empty() || isFixed(saved_.key) ? std::nullopt : std::optional<std::string_view>(key_);
    saved = store_ ? store_->saveServer(url_, model, key) : noStore();
  }
  if (!saved) {
    std::string reason = saved.error().description;
    // A full stop is added so the notice reads as a sentence.
    if (!reason.ends_with('.')) reason += '.';
    setNotice("Not saved: " + reason, true);
    return saved;
  }
  // reload clears the typed key, so after a successful save the page holds it only masked.
  reload();
  setNotice("Saved.", false);
  if (changed_) changed_();
  return {};
}

void BackEndPage::test() {
  focus(std::nullopt);
  // If the save fails, the test does not start; the save's notice says why.
  if (hasUnsavedChanges() && !save()) return;
  // Each test takes a new number, and isTesting stays true until answeredCheck_ reaches it.
  const std::uint64_t number = ++checkNumber_;
  answer_.reset();
  // The callback only posts to the loop. There, the answer is dropped if the page is gone or a
  // newer number was taken. Example: test 3 is running, reload sets both counters to 4, and then
  // test 3's answer arrives and is ignored because 3 differs from 4.
  auto answered = [this, number, alive = std::weak_ptr<int>(aliveToken_),
                   poster = loop_->poster()](platform::Result<std::string> result) {
    poster.post([this, number, alive, result = std::move(result)] {
      if (alive.expired() || number != checkNumber_) return;
      answeredCheck_ = number;
      answer_ = result ? Outcome{.isFailure = false, .text = *result}
                       : Outcome{.isFailure = true, .text = result.error().description};
      // invalidate_ tells the owner that the answer has arrived.
      if (invalidate_) invalidate_();
    });
  };
  if (store_) {
    store_->test(std::move(answered));
  } else {
    // Without a store, the failure takes the same path as a store's answer.
    answered(noStore());
  }
}

// Empty while offline is chosen. Otherwise the server's fields in page order, leaving out those
// the environment fixes.
std::vector<BackEndField> BackEndPage::editableFields() const {
  std::vector<BackEndField> fields;
  if (!isServerChosen_) return fields;
  if (!isFixed(saved_.url)) fields.push_back(BackEndField::url);
  if (!isFixed(saved_.model)) fields.push_back(BackEndField::model);
  if (!isFixed(saved_.key)) fields.push_back(BackEndField::key);
  return fields;
}

void BackEndPage::focus(std::optional<BackEndField> field) {
  const auto fields = editableFields();
  // A field that is not editable now is ignored, and focus stays as it was. nullopt always clears
  // focus.
  if (field && std::ranges::find(fields, *field) == fields.end()) return;
  focused_ = field;
  // A field taken up starts the next change: what the last Save or choice said is over.
  if (field) notice_.reset();
}

void BackEndPage::focusNext() {
  const auto fields = editableFields();
  // With no focus, the search starts from key, the last field. From the last editable field, or
  // from one no longer editable, focus goes to none. Example: with the model fixed, Return in URL
  // moves to key, and Return in key puts the keyboard away.
  auto at = std::ranges::find(fields, focused_.value_or(BackEndField::key));
  focused_ = at == fields.end() || at + 1 == fields.end() ? std::nullopt : std::optional(*(at + 1));
}

host::TextDocumentProxy& BackEndPage::textInput() {
  // typing_ was given a lambda that returns the focused field's proxy, or null when nothing has
  // focus.
  return *typing_;
}

// Lists each distinct variable that fixes the URL, model or key, in that order, joined with commas
// and a final "and". Example: A fixes URL and key and B fixes the model, which gives "A and B are
// set…". Returns an empty string when nothing is fixed.
std::string BackEndPage::fixedNote() const {
  std::vector<std::string> variables;
  for (const auto* field : {&saved_.url, &saved_.model, &saved_.key}) {
    if (isFixed(*field) && std::ranges::find(variables, field->variable) == variables.end()) {
      variables.push_back(field->variable);
    }
  }
  if (variables.empty()) return "";
  std::string names;
  for (std::size_t i = 0; i < variables.size(); ++i) {
    if (i > 0) names += i + 1 == variables.size() ? " and " : ", ";
    names += variables[i];
  }
  const bool isOne = variables.size() == 1;
  return names + (isOne ? " is set in the environment and wins over this page while it is set."
                        : " are set in the environment and win over this page while they are "
                          "set.");
}

ui::View BackEndPage::field(BackEndField which, std::string placeholder) {
  // Writes go through focus(), so a field that cannot take focus stays unfocused. Losing focus
  // clears it only while this field still holds it.
  ui::Binding<bool> isFocused{[this, which] { return focused_ == which; },
                              [this, which](bool focus) {
                                if (focus) {
                                  this->focus(which);
                                } else if (focused_ == which) {
                                  this->focus(std::nullopt);
                                }
                              }};
  auto text = binding(which);
  // Only the key uses a secure field.
  auto view = which == BackEndField::key
                  ? ui::SecureField(std::move(placeholder), std::move(text), std::move(isFocused))
                  : ui::TextField(std::move(placeholder), std::move(text), std::move(isFocused));
  return view | ui::id(fieldId(which));
}

ui::View BackEndPage::choiceSection() {
  const bool isFixedChoice = isFixed(saved_.url);
  std::vector<ui::View> rows;
  // A fixed URL leaves a single row: the server, shown as fixed, because chooseOffline refuses to
  // leave it.
  if (isFixedChoice) {
    rows.push_back(fixedRow("", std::string(kServer), "backEnd.server"));
  } else {
    rows.push_back(checkRow(
        std::string(kOffline), !isServerChosen_, [this] { chooseOffline(); }, "backEnd.offline"));
    rows.push_back(checkRow(
        std::string(kServer), isServerChosen_, [this] { chooseServer(); }, "backEnd.server"));
  }
  std::string footer = isServerChosen_
                           ? "Ollama, llama.cpp's server, vLLM and hosted services speak it."
                           : "Answers are sample texts, and nothing leaves the phone.";
  // This Save row appears only when going offline would remove a saved server. Saves on the server
  // side have their own row.
  if (!isServerChosen_ && hasUnsavedChanges()) {
    rows.push_back(buttonRow(
        "Save", [this] { (void)save(); }, "backEnd.save"));
    footer +=
        " Saving forgets the server's URL, model and key; until then, choosing the server "
        "again keeps them.";
  }
  // The note on fixed variables goes here only when the URL is fixed; serverSection adds it in the
  // other cases.
  if (isFixedChoice) footer.append(" ").append(fixedNote());
  return groupedSection("BACK END", std::move(rows), std::move(footer));
}

ui::View BackEndPage::serverSection() {
  std::vector<ui::View> rows;
  if (isFixed(saved_.url)) {
    rows.push_back(fixedRow("URL", saved_.url.shown, "backEnd.url"));
  } else {
    rows.push_back(fieldRow("URL", field(BackEndField::url, "https://api.example.com/v1")));
  }
  if (isFixed(saved_.model)) {
    rows.push_back(fixedRow("Model", saved_.model.shown, "backEnd.model"));
  } else {
    // An empty model draft shows the default model as its placeholder, which is what saving an
    // empty model gives.
    rows.push_back(fieldRow("Model", field(BackEndField::model, saved_.defaultModel)));
  }
  if (isFixed(saved_.key)) {
    rows.push_back(
        fixedRow("API key", saved_.key.shown.empty() ? "none" : saved_.key.shown, "backEnd.key"));
  } else {
    // The saved key goes only to the URL it was saved for.
    const bool keepsKey = saved_.isServer && url_ == saved_.url.shown;
    const std::string placeholder =
        keepsKey && !saved_.key.shown.empty() ? saved_.key.shown : "optional";
    rows.push_back(fieldRow("API key", field(BackEndField::key, placeholder)));
  }
  // Only once there is something to save: a disabled row would be all but invisible.
  if (hasUnsavedChanges()) {
    rows.push_back(buttonRow(
        "Save", [this] { (void)save(); }, "backEnd.save"));
    rows.push_back(buttonRow(
        "Discard changes", [this] { discard(); }, "backEnd.discard"));
  }
  std::string footer =
      "The key is kept in a file that only you can read, and no part of it is ever shown.";
  // A key goes only to the URL it was saved for: say so before a new URL drops it.
  if (saved_.isServer && !saved_.key.shown.empty() && !isFixed(saved_.url) &&
      !isFixed(saved_.key) && url_ != saved_.url.shown && key_.empty()) {
    footer = "The saved key is only sent to " + saved_.url.shown +
             ": saving this URL drops it. Type the key again to keep one. " + footer;
  }
  // With the URL fixed, the choice above says so already.
  if (std::string fixed = fixedNote(); !fixed.empty() && !isFixed(saved_.url)) {
    footer = fixed.append(" ").append(footer);
  }
  return groupedSection("SERVER", std::move(rows), std::move(footer));
}

ui::View BackEndPage::testSection() {
  std::vector<ui::View> rows{buttonRow(
      "Test", [this] { test(); }, "backEnd.test", !isTesting())};
  // While a test runs, a progress row stands where the answer goes. Otherwise the last answer
  // shows, with failures in the failure colour.
  if (isTesting()) {
    rows.push_back(ui::HStack({ui::ProgressView(),
                               ui::Text("Asking the back end…") | ui::font(ui::Font::body()) |
                                   ui::foreground(colors::secondaryText()),
                               ui::Spacer()}) |
                   ui::padding({.top = 10, .leading = 16, .bottom = 10, .trailing = 16}) |
                   ui::frame({.maxWidth = ui::kInfinity, .minHeight = 44}) |
                   ui::background(colors::cell()) | ui::id("backEnd.testing"));
  } else if (answer_) {
    rows.push_back(
        ui::Text(answer_->text) | ui::font(ui::Font::body()) |
        ui::foreground(answer_->isFailure ? colors::failureText() : ui::Color::primary()) |
        ui::lineLimit(0) |
        ui::frame({.maxWidth = ui::kInfinity, .alignment = ui::Alignment::leading}) |
        ui::padding({.top = 11, .leading = 16, .bottom = 11, .trailing = 16}) |
        ui::background(colors::cell()) | ui::id("backEnd.answer"));
  }
  return groupedSection("TEST", std::move(rows),
                        "Test saves what you changed, then sends one short line through the "
                        "keyboard's proxy and shows the answer.");
}

// Sections go in order: the note on the external proxy, the choice, the server's fields when
// chosen, the notice, then the test. A failure notice is announced as an alert, any other as a
// status.
ui::View BackEndPage::body(ui::Action back) {
  std::vector<ui::View> parts;
  if (!saved_.externalProxy.empty()) {
    parts.push_back(sectionNote("Completions go to the proxy that LUMENO_PROXY_URL names (" +
                                    saved_.externalProxy +
                                    "); these settings apply only to the keyboard's own proxy.",
                                colors::secondaryText(), "backEnd.externalProxy"));
  }
  parts.push_back(choiceSection());
  if (isServerChosen_) parts.push_back(serverSection());
  if (notice_) {
    parts.push_back(
        sectionNote(notice_->text,
                    notice_->isFailure ? colors::failureText() : colors::secondaryText(),
                    "backEnd.notice") |
        ui::accessibilityNotice(notice_->isFailure ? ui::NoticeKind::alert
                                                   : ui::NoticeKind::status));
  }
  parts.push_back(testSection());
  return settingsSubpage(
      "AI back end", std::move(parts),
      [this, back = std::move(back)] {
        // Focus is dropped before leaving, so the phone's keyboard goes down with the page.
        focus(std::nullopt);
        back();
      },
      "containingBackEnd");
}

}  // namespace lumeno::sim
