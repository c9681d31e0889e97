#pragma once
// MenuView: the keyboard's feature area while a feature is open. It walks the page tree on the
// home screen's page stack, collects typed or screenshot input for a leaf page, runs the page's
// generation and writes the answer into the host field.
//
// The home screen creates one when its page stack becomes non-empty (with Full Access) and drops
// it when the stack is empty again, and puts `body()` into its own tree. It must not destroy the
// menu from inside the page-stack binding's setter (the menu may be running the action that
// popped the last page): dropping it on the next body computation is safe. Everything asynchronous
// that the menu starts (HTTP answers, screenshot reads, photo loads, timers) holds it weakly, so a
// late answer for a menu that is gone does nothing. Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/button_type.h"
#include "catalogue/conditional_page_data.h"
#include "menu/explanation_cards.h"
#include "menu/host_field_state.h"
#include "menu/input_field_proxy.h"
#include "menu/menu_services.h"
#include "menu/streamed_answer.h"
#include "ocr/image_recognition.h"
#include "platform/error.h"
#include "platform/run_loop.h"
#include "prompt/tone.h"
#include "ui/binding.h"
#include "ui/environment.h"
#include "ui/modifier.h"
#include "ui/view.h"

namespace lumeno::keyboard {
class KeyboardViewController;
}

namespace lumeno::menu {

using PageStack = std::vector<catalogue::ConditionalPageData>;

// Handed to the completion client as its attempts left: the first try, then up to 3 retries.
inline constexpr int kCompletionAttemptsLeft = 3;
// Characters the host cursor is moved forward to reach the end of the text.
inline constexpr std::int64_t kCursorMoveToEnd = 1000;
// How long Repeat and Improve wait for the host's report of the cursor move.
inline constexpr auto kHostReportTimeout = std::chrono::seconds(5);
// How long Undo stays beside the page list after an Improve has closed its page.
inline constexpr auto kUndoAfterImproveTime = std::chrono::seconds(5);

inline constexpr std::string_view kServerErrorText = "Server error has occurred.";
inline constexpr std::string_view kUnreadableScreenshotNotice = "Couldn't read that screenshot.";
inline constexpr std::string_view kEmptyScreenshotNotice = "No text found in that screenshot.";
inline constexpr std::string_view kEmptyImproveNotice = "Type a message first, then improve it.";
// A typed conversation shows this many lines before it scrolls.
inline constexpr int kConversationFieldLines = 4;

// An Improve's write that the home row can still undo when the menu has gone: while the field
// holds `writtenText` and `remaining` has not passed since it was handed over.
struct ImproveUndo {
  HostFieldState before;
  std::string writtenText;
  platform::Duration remaining{};
};

class MenuView {
 public:
  // What the home screen shares with the menu.
  struct Bindings {
    // Holds the host text snapshot and the keyboard context; must outlive the menu.
    keyboard::KeyboardViewController& controller;
    // The home screen's page stack, current page last.
    ui::Binding<PageStack> pageStack;
    // The home screen's input text, edited by the typed-input field.
    ui::Binding<std::string> inputText;
    // Asks the host that displays the keyboard for a render; called after state changes that no
    // tap caused (answers, timers).
    std::function<void()> invalidate;
  };

  // Call on the main thread while its run loop is current: answers, timers and screenshot reads
  // come back on that loop.
  static std::shared_ptr<MenuView> make(Bindings bindings, MenuServices services = {});
  ~MenuView();
  MenuView(const MenuView&) = delete;
  MenuView& operator=(const MenuView&) = delete;

  // The menu row, and under it the explanation card of the current page when it is visible.
  ui::View body(const ui::Environment& environment) const;

  // Navigation and the explanation card.
  void selectPage(const catalogue::ConditionalPageData& child);
  void goBack();
  void countHintAppearance(const std::string& digest);
  void dismissHint(const std::string& digest);

  // Generation and the host field.
  void startResultPage();
  void generate();
  void repeatRequest();
  // The "ButtonClicked" notification: acts when a Repeat or Improve waits for the host's report,
  // and otherwise notices that the user has changed the field since the keyboard wrote.
  void handleButtonClicked();
  // Puts the field back as it was before the keyboard's last write, text and insertion point.
  void undo();
  // Whether Undo can be offered: the keyboard wrote and the field is as that write left it.
  bool canUndo() const;
  // The Undo of an Improve that closed its page a moment ago, for the home row to offer after
  // the menu; none once the moment has passed or the field has changed.
  std::optional<ImproveUndo> undoAfterImprove() const;
  // Swaps the written suggestion for suggestion `index` in place, without a new request.
  void pickSuggestion(std::size_t index);
  // Ends the answer that is being written into the field as it arrives, keeping what it wrote.
  void stopStreaming();
  // The answer row's tone control: shows or hides the tones in place of the row.
  void toggleTonePicker();
  // Every later answer is written in `tone` (none: no tone), and the page's answer is asked for
  // again, as "Repeat Request" does.
  void pickTone(std::optional<prompt::Tone> tone);

  // Input panels.
  void chooseScreenshot();
  void startTypedInput();
  void submitTypedInput();
  // Whether the typed details are lines of a conversation (a Reply page's), typed line by line.
  bool typedInputTakesLines() const;
  // Leaves the typed-details row for the input options without sending (Escape): what was typed
  // is dropped. Nothing happens when the row is not shown.
  void cancelTypedInput();
  // The picker closed: `photos` are the chosen photos in the order picked (a chat's screenshots,
  // top to bottom), none when nothing was chosen.
  void photoPickerDidClose(std::vector<std::shared_ptr<PickedPhoto>> photos);
  // The text read from the screenshot, or why it could not be read.
  void acceptScreenshotText(platform::Result<std::string> text);

  // State, for the views and for tests.
  PageStack pageStack() const { return bindings_.pageStack.get(); }
  const std::optional<catalogue::ConditionalPageData>& tmpChild() const { return tmpChild_; }
  bool showInputOptions() const { return showInputOptions_; }
  bool showInputField() const { return showInputField_; }
  bool showPhotoPicker() const { return showPhotoPicker_; }
  bool showTonePicker() const { return showTonePicker_; }
  // The tone answers are written in: the containing app's "Default tone" until one is picked.
  std::optional<prompt::Tone> tone() const { return tone_; }
  bool isLoading() const { return isLoading_; }
  // Whether an answer is being written into the field as it arrives (Stop is offered).
  bool isStreaming() const { return stream_.has_value(); }
  bool isFocused() const { return isFocused_; }
  const std::string& inputBackgroundText() const { return inputBackgroundText_; }
  const std::optional<std::string>& textToCopy() const { return textToCopy_; }
  catalogue::ButtonType buttonType() const { return buttonType_; }
  // The one-line message shown with the input options after a screenshot gave no text.
  const std::optional<std::string>& screenshotNotice() const { return screenshotNotice_; }
  // While several screenshots are read: which one (from 1) of how many.
  const std::optional<std::pair<std::size_t, std::size_t>>& readingProgress() const {
    return readingProgress_;
  }
  // Whether the result row shows `textToCopy` as the failure of the last generation (or why an
  // Improve sent nothing).
  bool showFailureCaption() const { return showFailureCaption_; }
  // Under the failure caption: why the last generation failed, when the server's answer says so.
  const std::optional<std::string>& failureCause() const { return failureCause_; }
  // The choices of the last answer when several were asked for (one chip each), else empty.
  std::vector<std::string> suggestions() const;
  // Which of them is in the field.
  std::size_t pickedSuggestion() const { return lastWrite_ ? lastWrite_->picked : 0; }
  std::string dismissedKeys() const;
  std::string selectedLanguage() const;
  // The explanation card's digest when the current page has one that is not dismissed.
  std::optional<std::string> visibleHintDigest() const;

 private:
  // A Repeat or Improve in progress: what it took out of the host field, so that a generation
  // that fails or gives nothing can put it back.
  struct HostReplacement {
    catalogue::ButtonType kind = catalogue::ButtonType::refresh;
    std::string deletedText;       // the characters deleted, as far as the host showed them
    std::int64_t forwardMove = 0;  // characters the cursor moved after the deletion
    HostFieldState fieldBefore;    // the field before the tap that started it, for Undo
  };

  // The keyboard's last write into the host field. It lasts until the field changes otherwise.
  struct LastWrite {
    HostFieldState before;             // the field before the write: what Undo puts back
    HostFieldState after;              // the field as the write left it
    std::vector<std::string> choices;  // the answer's cleaned choices (with several asked for)
    std::size_t picked = 0;            // the choice in the field
    bool showsChips = false;           // several were asked for: one chip per choice
    bool wasImprove = false;
    std::string feature;  // where the answer was asked for, for the history
    std::string page;
    std::optional<std::int64_t> keptId;  // its entry in the answer history, while it is there
    // The write that this one replaced (Repeat or Improve over an answer still in the field): Undo
    // brings it back, into the field and the history.
    std::shared_ptr<const LastWrite> replaced;
    bool isUndoable = true;  // one Undo per write: one brought back is not undone again
  };

  // An answer being written into the field as it arrives ("Show answers as they are written").
  struct ActiveStream {
    std::uint64_t id = 0;
    completion::CompletionStream request;
    std::optional<HostReplacement> replacement;
    StreamedAnswer answer;                  // the first choice: the one in the field
    std::vector<std::string> otherChoices;  // the others as they arrive, for their chips
    std::string written;                    // the cleaned text written into the field so far
    HostFieldState before;                  // the field before the first write: what Undo puts back
    HostFieldState after;                   // the field as the last write left it
  };

  MenuView(Bindings bindings, MenuServices services);

  // An action that runs on this menu if it still exists.
  ui::Action weakAction(std::function<void(MenuView&)> action) const;
  void invalidate() const;
  void setPageStack(PageStack stack);
  void setFocused(bool isFocused);
  // Clears the messages that last until the next action.
  void clearNotices();
  // The completion client that this menu's generations go to.
  completion::NetworkManager& networkManager() const;
  // A generation failed: the caption says so, with the cause the client saw.
  void generationFailed(const platform::Error& failure);
  // The failure caption or the screenshot notice on a line of its own under the menu row.
  std::optional<ui::View> noticeLine() const;
  // Three suggestions stacked as quick replies, on a result page that offers several; none else.
  std::optional<ui::View> suggestionStack() const;

  void generate(std::optional<HostReplacement> replacement);
  void applyCompletionResult(platform::Result<std::vector<std::string>> outcome,
                             std::optional<HostReplacement> replacement);
  void writeAnswer(std::vector<std::string> choices, std::optional<HostReplacement> replacement);
  void moveHostCursorToEnd(catalogue::ButtonType kind);
  void hostReportTimedOut();
  void replaceHostText(catalogue::ButtonType kind);
  void regenerateIntoHost(HostReplacement replacement);
  void insertIntoHost(const HostReplacement& replacement, const std::string& answer);
  void closeImprovePage();
  // `isKept`: the answer goes into the history (not one the user cut off by typing over it).
  void rememberWrite(LastWrite write, bool isKept = true);
  // Fills in the write's feature and page from the current page stack.
  void nameWrite(LastWrite& write) const;
  // The answer history in the shared suite keeps, updates and forgets the last write's answer.
  void keepInHistory(LastWrite& write);
  void forgetInHistory(const LastWrite& write);
  bool showsAnswersAsWritten() const;
  void generateStreamed(std::string prompt, catalogue::ConversationOpenerType kind,
                        std::optional<HostReplacement> replacement);
  void applyStreamPiece(std::uint64_t id, std::size_t choice, std::string_view text);
  void applyStreamResult(std::uint64_t id, platform::Result<std::vector<std::string>> outcome);
  // Writes the stream's next cleaned text; false when the user has changed the field meanwhile.
  bool writeStreamText(ActiveStream& stream, std::string text);
  void endStream(const std::optional<platform::Error>& failure);
  void restoreHostText(const HostReplacement& replacement);
  // An earlier answer is in the field again (after Undo, or a failed Repeat): it is the last write
  // again, and kept in the history, when the field is as that write left it.
  void bringBack(std::shared_ptr<const LastWrite> write);
  void refuseEmptyImprove();
  // Whether the field has changed since the keyboard's last write; forgets that write if so.
  void noticeHostChange();
  int suggestionCount() const;
  void loadPickedScreenshot();
  // Reads the picked screenshots of one chat one after another and joins their transcripts.
  void readPickedScreenshots();
  void screenshotFailed(std::string_view notice);
  host::TextDocumentProxy& hostProxy() const;

  ui::View menuRow(const ui::Environment& environment) const;
  ui::View childList(const ui::Environment& environment) const;
  // `sharesTitle`: another page of the list has the same title (screen readers then hear what
  // each takes).
  ui::View childButton(const catalogue::ConditionalPageData& child,
                       const ui::Environment& environment, bool sharesTitle) const;
  ui::View resultRow(const catalogue::ConditionalPageData& page) const;
  ui::View undoButton() const;
  ui::View stopButton() const;
  std::vector<ui::View> suggestionChips() const;
  ui::View toneButton() const;
  std::vector<ui::View> toneChoices() const;
  std::vector<ui::View> inputOptionItems() const;
  ui::View typedInputRow() const;
  ui::View backButton() const;
  ui::View explanationCard(const std::string& hint, const std::string& digest) const;

  std::weak_ptr<MenuView> weakSelf_;
  Bindings bindings_;
  MenuServices services_;
  platform::RunLoop* loop_;
  ocr::ImageRecognition imageRecognition_;
  InputFieldProxy inputField_;

  std::optional<catalogue::ConditionalPageData> tmpChild_;
  bool showInputOptions_ = false;
  bool showInputField_ = false;
  bool showPhotoPicker_ = false;
  bool showTonePicker_ = false;
  std::optional<prompt::Tone> tone_;
  bool isLoading_ = false;
  std::shared_ptr<PickedPhoto> uploadItem_;
  // All the photos picked, the first being uploadItem_; more than one are one chat's screenshots.
  std::vector<std::shared_ptr<PickedPhoto>> uploadItems_;
  std::optional<std::pair<std::size_t, std::size_t>> readingProgress_;
  bool isFocused_ = false;
  std::string inputBackgroundText_;
  std::optional<std::string> textToCopy_;
  catalogue::ButtonType buttonType_ = catalogue::ButtonType::none;
  std::optional<std::string> screenshotNotice_;
  bool showFailureCaption_ = false;
  std::optional<std::string> failureCause_;
  platform::TaskHandle hostReportTimeout_;
  HostFieldState fieldBeforeWrite_;  // taken when a Repeat or Improve starts
  std::optional<LastWrite> lastWrite_;
  // The last write while a Repeat or Improve replaces it, until the new answer is written.
  std::shared_ptr<const LastWrite> replacedWrite_;
  bool isWritingHost_ = false;  // the keyboard's own edits are not the user's
  bool showUndoAfterImprove_ = false;
  platform::TaskHandle undoAfterImproveTimeout_;
  platform::TimePoint undoAfterImproveEnd_{};
  std::optional<ActiveStream> stream_;
  std::uint64_t lastStreamId_ = 0;

  ExplanationCards cards_;
};

}  // namespace lumeno::menu
