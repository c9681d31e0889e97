/*
 * Drives the About me settings page: four text drafts, edited through bindings and input proxies,
 * compared with a copy of what the shared settings hold, and stored only by save(). saved_ is the
 * last value read from the store, and every unsaved-changes check compares drafts_ with it, so
 * reload(), followStore() and save() refresh it after the store changes. The notice, the field
 * error and the clear confirmation are page state that body() renders and that edits, focus
 * changes and the actions reset.
 */
#include "sim/about_me_page.h"

#include <utility>
#include <vector>

#include "sim/app_page.h"
#include "sim/grouped_list.h"
#include "sim/phone_colors.h"
#include "ui/views.h"

namespace lumeno::sim {

namespace {

using prompt::AboutMeField;

// Listed in enum order: index() casts a field to its slot in drafts_, inputs_ and the
// placeholders, and focusNext() walks this order.
constexpr std::array kFields = {AboutMeField::name, AboutMeField::age, AboutMeField::interests,
                                AboutMeField::style};

std::size_t index(AboutMeField field) {
  return static_cast<std::size_t>(field);
}

// The return after the switch covers values outside the enum.
const std::string& storedValue(const prompt::AboutMe& about, AboutMeField field) {
  switch (field) {
    case AboutMeField::name:
      return about.name;
    case AboutMeField::age:
      return about.age;
    case AboutMeField::interests:
      return about.interests;
    case AboutMeField::style:
      return about.style;
  }
  return about.name;
}

// The title of the field's row.
std::string_view fieldTitle(AboutMeField field) {
  switch (field) {
    case AboutMeField::name:
      return "First name";
    case AboutMeField::age:
      return "Age";
    case AboutMeField::interests:
      return "Interests";
    case AboutMeField::style:
      return "Style";
  }
  return "";
}

}  // namespace

AboutMePage::AboutMePage(keyboard::SharedSettings& settings)
    : settings_(&settings),
      inputs_{menu::InputFieldProxy(binding(AboutMeField::name)),
              menu::InputFieldProxy(binding(AboutMeField::age)),
              menu::InputFieldProxy(binding(AboutMeField::interests)),
              menu::InputFieldProxy(binding(AboutMeField::style))},
      typing_(std::make_unique<FocusedFieldTyping>(
          [this] { return focused_ ? &inputs_[index(*focused_)] : nullptr; },
          [this] { focusNext(); })) {
  // The bindings read drafts_ lazily, so filling the drafts here, after every member exists, is
  // enough.
  reload();
}

ui::Binding<std::string> AboutMePage::binding(AboutMeField field) {
  return {[this, field] { return drafts_[index(field)]; },
          [this, field](std::string text) {
            // Typed text is flattened by oneLine. Any edit drops the page notice, but the field
            // error only when it names this field, so an error on another field stays shown.
            drafts_[index(field)] = oneLine(text);
            notice_.reset();
            if (fieldError_ && fieldError_->first == field) fieldError_.reset();
          }};
}

void AboutMePage::reload() {
  saved_ = settings_->aboutMe();
  for (const AboutMeField field : kFields) drafts_[index(field)] = storedValue(saved_, field);
  focused_.reset();
  notice_.reset();
  fieldError_.reset();
  isAskingToClear_ = false;
}

void AboutMePage::reopen() {
  followStore();
  focused_.reset();
  notice_.reset();
  fieldError_.reset();
  isAskingToClear_ = false;
  // followStore keeps typed drafts, so an unsaved edit from an earlier visit survives and is
  // announced. Focus, the field error and the clear prompt still start fresh.
  if (hasUnsavedChanges()) {
    notice_ = "Your changes from before are not saved yet.";
    isNoticeFailure_ = false;
  }
}

bool AboutMePage::followStore() {
  const prompt::AboutMe stored = settings_->aboutMe();
  if (stored == saved_) return false;
  for (const AboutMeField field : kFields) {
    auto& draft = drafts_[index(field)];
    // Only untouched drafts follow the store. Example: saved name "Sam" and age "29", drafts "Sam"
    // and "30", and the store now holds "Alex" and "31": the name draft becomes "Alex" and the age
    // draft stays "30".
    if (draft == storedValue(saved_, field)) draft = storedValue(stored, field);
  }
  saved_ = stored;
  return true;
}

void AboutMePage::discard() {
  reload();
  notice_ = "Changes discarded.";
  isNoticeFailure_ = false;
}

const std::string& AboutMePage::draft(AboutMeField field) const {
  return drafts_[index(field)];
}

bool AboutMePage::hasUnsavedChanges() const {
  for (const AboutMeField field : kFields) {
    if (drafts_[index(field)] != storedValue(saved_, field)) return true;
  }
  return false;
}

platform::Result<void> AboutMePage::save() {
  focus(std::nullopt);
  // Set before the checks so every early return shows its notice as a failure; only the success
  // path resets it.
  isNoticeFailure_ = true;
  for (const AboutMeField field : kFields) {
    // All four fields are checked before any is stored. The first refused field, in kFields order,
    // is the one named.
    if (auto checked = prompt::checkAboutMeValue(field, drafts_[index(field)]); !checked) {
      // The reason stands at the field; the note under the form names the field.
      fieldError_.emplace(field, checked.error().description);
      notice_ = "Not saved: see " + std::string(fieldTitle(field)) + " above.";
      return std::unexpected(checked.error());
    }
  }
  for (const AboutMeField field : kFields) {
    if (auto stored = settings_->setAboutMe(field, drafts_[index(field)]); !stored) {
      notice_ = "Not saved: " + stored.error().description;
      return stored;
    }
  }
  // reload() reads back what the store now holds, so saved_ matches it and the drafts show no
  // unsaved changes.
  reload();
  notice_ = "Saved.";
  isNoticeFailure_ = false;
  return {};
}

void AboutMePage::askToClear() {
  focus(std::nullopt);
  // The confirmation appears only when something stored or typed would be lost; otherwise the
  // request is ignored.
  isAskingToClear_ = !saved_.isEmpty() || hasUnsavedChanges();
}

void AboutMePage::cancelClear() {
  isAskingToClear_ = false;
}

platform::Result<void> AboutMePage::clear() {
  focus(std::nullopt);
  isAskingToClear_ = false;
  if (auto cleared = settings_->clearAboutMe(); !cleared) {
    notice_ = "Not cleared: " + cleared.error().description;
    isNoticeFailure_ = true;
    return cleared;
  }
  reload();
  notice_ = "Cleared.";
  isNoticeFailure_ = false;
  return {};
}

void AboutMePage::focus(std::optional<AboutMeField> field) {
  focused_ = field;
  // Focusing a field hides the notice, but losing focus keeps it. This lets save() and clear()
  // drop focus and then show their own notice.
  if (field) notice_.reset();
}

void AboutMePage::focusNext() {
  // From the last field, or with nothing focused, focus leaves the form rather than wrapping to
  // the first field.
  if (!focused_ || *focused_ == kFields.back()) {
    focused_.reset();
    return;
  }
  focused_ = kFields[index(*focused_) + 1];
}

std::string AboutMePage::summary() const {
  if (hasUnsavedChanges()) return "Not saved";
  // Examples: name "Sam" and age "29" give "Sam, 29"; age alone gives "29"; only interests or
  // style stored gives "Set"; nothing stored gives "Not set".
  std::string text = saved_.name;
  if (!saved_.age.empty()) text += (text.empty() ? "" : ", ") + saved_.age;
  if (text.empty() && !saved_.isEmpty()) text = "Set";
  return text.empty() ? "Not set" : text;
}

ui::View AboutMePage::field(AboutMeField which, std::string placeholder) {
  ui::Binding<bool> isFocused{[this, which] { return focused_ == which; },
                              [this, which](bool isOn) {
                                if (isOn) {
                                  focus(which);
                                } else if (focused_ == which) {
                                  focus(std::nullopt);
                                }
                              }};
  return ui::TextField(std::move(placeholder), binding(which), std::move(isFocused)) |
         ui::id("aboutMe." + std::string(prompt::aboutMeFieldName(which)));
}

ui::View AboutMePage::body(ui::Action back) {
  constexpr std::array<const char*, 4> kPlaceholders = {"Sam", "29", "climbing, jazz",
                                                        "short, lower case, no emoji"};
  std::vector<ui::View> rows;
  for (const AboutMeField which : kFields) {
    rows.push_back(
        fieldRow(std::string(fieldTitle(which)), field(which, kPlaceholders[index(which)])));
    // A refused value is named at its own field, read out at once.
    if (fieldError_ && fieldError_->first == which) {
      rows.push_back(ui::Text(fieldError_->second) | ui::font(ui::Font::footnote()) |
                     ui::foreground(colors::failureText()) | ui::lineLimit(0) |
                     ui::frame({.maxWidth = ui::kInfinity, .alignment = ui::Alignment::leading}) |
                     ui::padding({.top = 6, .leading = 16, .bottom = 6, .trailing = 16}) |
                     ui::background(colors::cell()) |
                     ui::id("aboutMe." + std::string(prompt::aboutMeFieldName(which)) + ".error") |
                     ui::accessibilityNotice(ui::NoticeKind::alert));
    }
  }
  // Save and Discard appear only while some draft differs from the stored value.
  if (hasUnsavedChanges()) {
    rows.push_back(buttonRow(
        "Save", [this] { (void)save(); }, "aboutMe.save"));
    rows.push_back(buttonRow(
        "Discard changes", [this] { discard(); }, "aboutMe.discard"));
  }
  std::vector<ui::View> parts{groupedSection(
      "ABOUT ME", std::move(rows),
      "Openers and replies may mention these; Improve uses only how you write. All are optional "
      "and stay on this phone but for the prompts that use them.")};
  if (notice_) {
    parts.push_back(
        sectionNote(*notice_, isNoticeFailure_ ? colors::failureText() : colors::secondaryText(),
                    "aboutMe.notice") |
        // The field's own error is the alert; this note only points to it.
        ui::accessibilityNotice(isNoticeFailure_ && !fieldError_ ? ui::NoticeKind::alert
                                                                 : ui::NoticeKind::status));
  }
  if (isAskingToClear_) {
    parts.push_back(confirmationSection(
        "Clear your first name, age, interests and style? What is saved goes too.", "Clear",
        [this] { (void)clear(); }, [this] { cancelClear(); }, "aboutMe.clear"));
  } else {
    parts.push_back(groupedSection(
        "", {destructiveButtonRow(
                "Clear", [this] { askToClear(); }, "aboutMe.clear", !saved_.isEmpty())}));
  }
  return settingsSubpage(
      "About me", std::move(parts),
      [this, back = std::move(back)] {
        // Leaving the page drops focus first, so the typing object has no field to send keys to.
        focus(std::nullopt);
        back();
      },
      "containingAboutMe");
}

}  // namespace lumeno::sim
