/*
 * Hands every edit, from the user or the keyboard, to one EditableText and then schedules a change
 * report. Reads come from the same text, clipped to the context limit.
 */
#include "host/host_text_field.h"

namespace lumeno::host {

HostTextField::HostTextField(platform::RunLoop& loop, std::string text)
    : loop_(&loop), content_(std::move(text)) {}

void HostTextField::setText(std::string text) {
  content_.setText(std::move(text));
  reportChange();
}

void HostTextField::setInsertionPoint(std::size_t clusters) {
  content_.setInsertionPoint(clusters);
  reportChange();
}

std::optional<std::string> HostTextField::documentContextBeforeInput() const {
  return content_.before(contextLimit_);
}

std::optional<std::string> HostTextField::documentContextAfterInput() const {
  return content_.after(contextLimit_);
}

void HostTextField::insertText(std::string_view text) {
  content_.insert(text);
  reportChange();
}

void HostTextField::deleteBackward() {
  content_.deleteBackward();
  reportChange();
}

void HostTextField::adjustTextPositionByCharacterOffset(std::int64_t offset) {
  content_.moveBy(offset);
  reportChange();
}

void HostTextField::reportChange() {
  // The task holds a copy of the weak pointer. The report therefore goes to the delegate set at
  // the time of the change, and is dropped if that keyboard is gone when the turn runs. Both calls
  // run in one task, will before did.
  loop_->post([keyboard = keyboard_] {
    if (auto alive = keyboard.lock()) {
      alive->textWillChange();
      alive->textDidChange();
    }
  });
}

}  // namespace lumeno::host
