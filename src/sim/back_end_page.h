#pragma once
// The containing app's "AI back end" page: the offline samples, or an OpenAI-compatible server
// with its base URL, model and API key, kept by a BackEndStore (where the embedded completion proxy
// reads them before every request), and a "Test" that sends one short line through the keyboard's
// proxy and shows the answer or what went wrong.
//
// The key is typed into a secure field and is never part of a frame: once saved the page knows
// it only masked. A setting that the environment fixes is shown as fixed, with the variable that
// fixes it. Main thread only; the test's answer is brought back to the main loop.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/text_document_proxy.h"
#include "menu/input_field_proxy.h"
#include "platform/error.h"
#include "platform/run_loop.h"
#include "sim/back_end_store.h"
#include "sim/focused_field_typing.h"
#include "ui/binding.h"
#include "ui/modifier.h"
#include "ui/view.h"

namespace lumeno::sim {

enum class BackEndField { url, model, key };  // in order on the page

class BackEndPage {
 public:
  // `changed` is called after every save, so that whoever shows the back end follows it;
  // `invalidate` when the test's answer arrives. `store` must outlive the page; without one the
  // page shows the offline samples and can save nothing.
  BackEndPage(platform::RunLoop& loop, BackEndStore* store, std::function<void()> changed,
              std::function<void()> invalidate);
  ~BackEndPage();
  BackEndPage(const BackEndPage&) = delete;
  BackEndPage& operator=(const BackEndPage&) = delete;

  // Reads what is saved now (another process may have changed it) and starts over from it: the
  // fields show it, nothing is typed or focused, no notice or test answer is shown.
  void reload();
  // Opens the page again: what was typed or chosen and not saved before is still there (the page
  // says so); without such changes, the same as reload().
  void reopen();
  // Drops what was typed or chosen: the page shows what is saved.
  void discard();
  // Catches up with a change saved by another process (`lumeno backend reset`): the page shows
  // what is stored now, and what the user typed but did not save stays as typed. Gives back
  // whether anything changed.
  bool followStore();

  // What the page shows.
  const SavedBackEnd& saved() const { return saved_; }
  bool isServerChosen() const { return isServerChosen_; }
  bool hasUnsavedChanges() const;
  // "Offline samples", or the server's host, for the link that leads here.
  std::string choiceSummary() const;

  // The offline samples. Without a saved server that is all there is to it; with one, Save
  // removes the server and its key (the page says so first), and choosing the server again
  // before that finds everything as it was, typed drafts included.
  void chooseOffline();
  // Shows the server's fields; nothing is saved until save().
  void chooseServer();
  // Saves the choice: the offline samples, or the server as typed: URL, model (empty: the
  // default), and the key when one was typed. On success the typed key is forgotten and shows
  // only masked; refused input changes nothing and the page says why.
  platform::Result<void> save();
  // Saves unsaved changes first, then sends the test line; the answer shows on the page.
  void test();
  bool isTesting() const { return checkNumber_ != answeredCheck_; }

  // The field that has focus, which typing goes to; none: the phone's keyboard is down.
  std::optional<BackEndField> focusedField() const { return focused_; }
  void focus(std::optional<BackEndField> field);
  // Where the phone's keyboard types while a field has focus. Return moves to the next field,
  // and from the last one puts the keyboard away: these fields hold one line.
  host::TextDocumentProxy& textInput();

  // The page's views; `back` goes back to the app's settings.
  ui::View body(ui::Action back);

 private:
  platform::Result<void> saveOffline();
  struct Outcome {
    bool isFailure = false;
    std::string text;
  };

  static bool isFixed(const BackEndSetting& setting) { return setting.isFixed(); }
  std::string& draft(BackEndField field);
  // The draft of `field`, as its text field edits it.
  ui::Binding<std::string> binding(BackEndField field);
  menu::InputFieldProxy& fieldProxy(BackEndField field);
  // The fields a user can edit, in order.
  std::vector<BackEndField> editableFields() const;
  // Return in a field: on to the next one, or the keyboard goes down after the last.
  void focusNext();
  void setNotice(std::string text, bool isFailure);

  ui::View choiceSection();
  ui::View serverSection();
  ui::View testSection();
  ui::View field(BackEndField which, std::string placeholder);
  std::string fixedNote() const;

  platform::RunLoop* loop_;
  BackEndStore* store_;
  std::function<void()> changed_;
  std::function<void()> invalidate_;

  SavedBackEnd saved_;
  bool isServerChosen_ = false;
  std::string url_;
  std::string model_;
  std::string key_;  // typed and not yet saved; never shown
  std::optional<BackEndField> focused_;
  std::array<menu::InputFieldProxy, 3> inputs_;  // what typing edits, by BackEndField
  std::unique_ptr<FocusedFieldTyping> typing_;

  std::optional<Outcome> notice_;  // of the last save
  std::optional<Outcome> answer_;  // of the last test
  std::uint64_t checkNumber_ = 0;
  std::uint64_t answeredCheck_ = 0;
  // Dropped with the page: a test's answer that arrives later finds it expired.
  std::shared_ptr<int> aliveToken_ = std::make_shared<int>(0);
};

}  // namespace lumeno::sim
