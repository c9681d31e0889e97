#pragma once
// The containing app's "About me" page: a first name, an age, a few interests and how the user
// writes, each optional, kept in the shared suite where the keyboard's prompts read them. What is
// typed is a draft until "Save"; Save checks every field first and stores all or nothing, and a
// refused value is named on the page. "Clear" forgets all four.
//
// Main thread only; typing reaches the field with focus through textInput().

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host/text_document_proxy.h"
#include "keyboard/shared_settings.h"
#include "menu/input_field_proxy.h"
#include "platform/error.h"
#include "prompt/about_me.h"
#include "sim/focused_field_typing.h"
#include "ui/binding.h"
#include "ui/modifier.h"
#include "ui/view.h"

namespace lumeno::sim {

class AboutMePage {
 public:
  // `settings` is the app group's suite and must outlive the page.
  explicit AboutMePage(keyboard::SharedSettings& settings);
  AboutMePage(const AboutMePage&) = delete;
  AboutMePage& operator=(const AboutMePage&) = delete;

  // Starts over from what is stored now: nothing typed, focused or noticed.
  void reload();
  // Opens the page again: what was typed and not saved before is still there (the page says so),
  // the other fields show what is stored now.
  void reopen();
  // Catches up with a change stored by another process (`lumeno about`): fields the user has not
  // changed show it, typed ones stay as typed. Gives back whether anything changed.
  bool followStore();
  // Drops what was typed: the fields show what is stored.
  void discard();
  const std::string& draft(prompt::AboutMeField field) const;
  bool hasUnsavedChanges() const;
  // Stores every field as typed, or none of them when one is refused (the page says which).
  platform::Result<void> save();
  // Forgets all four, stored and typed.
  platform::Result<void> clear();
  // "Clear" asks first; clear() or cancelClear() answers.
  void askToClear();
  void cancelClear();
  bool isAskingToClear() const { return isAskingToClear_; }
  // The field a refused Save names, and why; none after a good Save or once that field changes.
  const std::optional<std::pair<prompt::AboutMeField, std::string>>& fieldError() const {
    return fieldError_;
  }
  // What the page says after Save or Clear.
  const std::optional<std::string>& notice() const { return notice_; }

  std::optional<prompt::AboutMeField> focusedField() const { return focused_; }
  void focus(std::optional<prompt::AboutMeField> field);
  host::TextDocumentProxy& textInput() { return *typing_; }

  // "Sam, 29", "Not set", or "Not saved" while typed changes wait for Save, for the link that
  // leads here.
  std::string summary() const;
  ui::View body(ui::Action back);

 private:
  ui::Binding<std::string> binding(prompt::AboutMeField field);
  ui::View field(prompt::AboutMeField which, std::string placeholder);
  void focusNext();

  keyboard::SharedSettings* settings_;
  prompt::AboutMe saved_;
  std::array<std::string, 4> drafts_;  // by AboutMeField
  std::array<menu::InputFieldProxy, 4> inputs_;
  std::unique_ptr<FocusedFieldTyping> typing_;
  std::optional<prompt::AboutMeField> focused_;
  std::optional<std::string> notice_;
  bool isNoticeFailure_ = false;
  std::optional<std::pair<prompt::AboutMeField, std::string>> fieldError_;
  bool isAskingToClear_ = false;
};

}  // namespace lumeno::sim
