#pragma once
// The host app's text field: its text and insertion point, edited by the user and, through the
// proxy operations, by the keyboard. Like a real host it reports every change (insertion,
// deletion, cursor move, the user's own edits) to the keyboard on a later run-loop turn, as
// textWillChange then textDidChange; a move that cannot go further is reported all the same.
//
// The insertion point counts grapheme clusters from the start of the text. No operation throws or
// fails: out-of-range positions are clamped to the text.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "host/editable_text.h"
#include "host/input_view_controller.h"
#include "host/text_document_proxy.h"
#include "platform/run_loop.h"

namespace lumeno::host {

class HostTextField final : public TextDocumentProxy {
 public:
  // Reports are posted on `loop`, which must outlive the field.
  explicit HostTextField(platform::RunLoop& loop, std::string text = {});

  const std::string& text() const { return content_.text(); }
  // In grapheme clusters from the start of the text.
  std::size_t insertionPoint() const { return content_.insertionPoint(); }
  // In bytes from the start of the text.
  std::size_t insertionOffset() const { return content_.insertionOffset(); }

  // The user's own edits, reported like the keyboard's. setText leaves the insertion point at the
  // end; setInsertionPoint clamps to the end.
  void setText(std::string text);
  void setInsertionPoint(std::size_t clusters);

  // Exposes at most `clusters` characters on each side of the insertion point, like hosts that
  // share only part of their text; std::nullopt exposes everything.
  void setContextLimit(std::optional<std::size_t> clusters) { contextLimit_ = clusters; }

  // The keyboard that receives the reports, held weakly: a report that finds it gone is dropped.
  void setInputDelegate(std::weak_ptr<InputViewController> keyboard) {
    keyboard_ = std::move(keyboard);
  }

  // Absent when the field has nothing on that side (or exposes nothing).
  std::optional<std::string> documentContextBeforeInput() const override;
  std::optional<std::string> documentContextAfterInput() const override;
  void insertText(std::string_view text) override;
  void deleteBackward() override;
  void adjustTextPositionByCharacterOffset(std::int64_t offset) override;

 private:
  void reportChange();

  platform::RunLoop* loop_;
  EditableText content_;
  std::optional<std::size_t> contextLimit_;
  std::weak_ptr<InputViewController> keyboard_;
};

}  // namespace lumeno::host
