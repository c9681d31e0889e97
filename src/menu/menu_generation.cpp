// Generation and the host field: starting a result page, the request, the answer, and the
// Repeat / Improve replacement of the host text.

#include <chrono>
#include <utility>

#include "catalogue/feature.h"
#include "keyboard/answer_history.h"
#include "keyboard/keyboard_view_controller.h"
#include "menu/host_field_state.h"
#include "menu/menu_view.h"
#include "menu/strip_quotes.h"
#include "platform/console.h"
#include "platform/unicode_text.h"
#include "prompt/prompt_builder.h"

namespace lumeno::menu {

using catalogue::ButtonType;
using catalogue::ConversationOpenerType;

namespace {

// The last `count` characters before the cursor, as far as the field shows them: what `count`
// backward deletions remove.
std::string textBeforeCursor(const host::TextDocumentProxy& proxy, std::size_t count) {
  const std::string before = proxy.documentContextBeforeInput().value_or("");
  const std::size_t available = platform::graphemeCount(before);
  // The clamp keeps `available - taken` from going below zero. With before "hello", count 3 takes
  // "llo", and count 9 takes the whole "hello".
  const std::size_t taken = std::min(count, available);
  return std::string(platform::graphemeSlice(before, available - taken));
}

std::int64_t characterCount(std::string_view text) {
  return static_cast<std::int64_t>(platform::graphemeCount(text));
}

}  // namespace

int MenuView::suggestionCount() const {
  // Without settings the menu asks for a single suggestion.
  return services_.settings ? services_.settings->suggestionCount() : keyboard::kSingleSuggestion;
}

void MenuView::startResultPage() {
  isLoading_ = true;
  const PageStack stack = pageStack();
  // An Improve page does not generate yet. It moves the host cursor to the end and waits for the
  // host's report, which leads through handleButtonClicked, replaceHostText and regenerateIntoHost
  // back into generate with a replacement.
  if (!stack.empty() && stack.back().type == ConversationOpenerType::improve) {
    moveHostCursorToEnd(ButtonType::improve);
    return;
  }
  generate();
}

void MenuView::generate() {
  generate(std::nullopt);
}

void MenuView::generate(std::optional<HostReplacement> replacement) {
  const PageStack stack = pageStack();
  platform::Random& random = services_.random ? *services_.random : platform::processRandom();
  const prompt::Voice voice{
      .tone = tone_,
      .aboutMe = services_.settings ? services_.settings->aboutMe() : prompt::AboutMe{}};
  std::string prompt = prompt::buildPrompt(stack, selectedLanguage(), random, voice);
  // The top page's type picks the request kind. An empty stack, or a top page with no type, falls
  // back to compliment.
  const ConversationOpenerType kind =
      !stack.empty() && stack.back().type ? *stack.back().type : ConversationOpenerType::compliment;

  if (showsAnswersAsWritten()) {
    generateStreamed(std::move(prompt), kind, std::move(replacement));
    return;
  }
  completion::NetworkManager& network = networkManager();
  // The client answers on its worker thread; the answer is handled on this menu's loop.
  platform::TaskPoster mainLoop = loop_ ? loop_->poster() : platform::TaskPoster();
  // The callback holds only a weak pointer, so an answer that arrives after the menu is gone is
  // dropped. Posting moves the handling onto the menu's loop.
  network.fetchCompletions(
      std::move(prompt), kind, kCompletionAttemptsLeft, suggestionCount(),
      [weak = weakSelf_, mainLoop, replacement = std::move(replacement)](
          platform::Result<completion::NetworkManager::Choices> outcome) mutable {
        mainLoop.post([weak = std::move(weak), replacement = std::move(replacement),
                       outcome = std::move(outcome)]() mutable {
          if (auto self = weak.lock()) {
            self->applyCompletionResult(std::move(outcome), std::move(replacement));
          }
        });
      });
}

void MenuView::applyCompletionResult(platform::Result<std::vector<std::string>> outcome,
                                     std::optional<HostReplacement> replacement) {
  // Loading must be cleared first, because noticeHostChange returns early while loading.
  isLoading_ = false;
  // What the user typed while the request loaded counts now: the last write is given up.
  noticeHostChange();
  if (!outcome) {
    generationFailed(outcome.error());
    // On failure, the text that Repeat or Improve deleted goes back into the host field.
    if (replacement) restoreHostText(*replacement);
    invalidate();
    return;
  }
  std::vector<std::string> choices;
  // The first cleaned choice is always kept, even when empty, but later empty ones are dropped:
  // ["A", "", "B"] becomes ["A", "B"]. An empty first choice writes nothing and restores any
  // deleted text.
  for (const std::string& choice : *outcome) {
    std::string cleaned = stripQuotes(choice);
    // The first choice decides what is written; later empty ones offer nothing to pick.
    if (choices.empty() || !cleaned.empty()) choices.push_back(std::move(cleaned));
  }
  textToCopy_ = choices.front();
  if (choices.front().empty()) {
    if (replacement) restoreHostText(*replacement);
  } else {
    writeAnswer(std::move(choices), std::move(replacement));
  }
  invalidate();
}

void MenuView::writeAnswer(std::vector<std::string> choices,
                           std::optional<HostReplacement> replacement) {
  host::TextDocumentProxy& proxy = hostProxy();
  LastWrite write;
  nameWrite(write);  // before an Improve closes its page
  // The flag makes noticeHostChange ignore the host reports that the keyboard's own writes cause.
  isWritingHost_ = true;
  if (replacement) {
    write.before = replacement->fieldBefore;
    write.wasImprove = replacement->kind == ButtonType::improve;
    // The write that a Repeat or Improve displaced travels with the new one, so that Undo can
    // bring it back.
    write.replaced = std::exchange(replacedWrite_, nullptr);
    insertIntoHost(*replacement, choices.front());
  } else {
    write.before = readHostFieldState(proxy);
    // An answer is a message of its own, not the end of the word before the cursor nor the start
    // of the one after it.
    std::string spaced = needsSeparatingSpace(write.before.before) ? " " : "";
    spaced += choices.front();
    if (needsSpaceAfter(write.before.after) && needsSeparatingSpace(spaced)) spaced += ' ';
    proxy.insertText(spaced);
  }
  isWritingHost_ = false;
  // The state after the write is what canUndo and noticeHostChange compare the field against
  // later.
  write.after = readHostFieldState(proxy);
  write.choices = std::move(choices);
  rememberWrite(std::move(write));
}

void MenuView::nameWrite(LastWrite& write) const {
  const PageStack stack = pageStack();
  if (stack.empty()) return;
  for (const catalogue::Feature& feature : catalogue::features()) {
    // The feature is found from the root page's type, and the page name is taken from the top
    // page's title.
    if (feature.kind == stack.front().type) write.feature = std::string(feature.label);
  }
  write.page = stack.back().title;
}

void MenuView::keepInHistory(LastWrite& write) {
  if (!services_.settings || write.choices.empty()) return;
  keyboard::AnswerHistory history(services_.settings->store());
  const std::string& text = write.choices[write.picked];
  // A write already in the history, such as after picking another suggestion, has its text
  // replaced instead of getting a second entry.
  if (write.keptId) {
    if (auto replaced = history.replaceText(*write.keptId, text); !replaced) {
      platform::consoleLog("[error] The answer could not be kept in the history: " +
                           replaced.error().description);
    }
    return;
  }
  auto kept = history.keep({.text = text,
                            .feature = write.feature,
                            .page = write.page,
                            .tone = tone_ ? std::string(prompt::toneName(*tone_)) : "",
                            .time = std::chrono::duration_cast<std::chrono::seconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count()});
  if (!kept) {
    platform::consoleLog("[error] The answer could not be kept in the history: " +
                         kept.error().description);
    return;
  }
  // The id is stored only on success, so a failed keep leaves `keptId` empty and a later call
  // tries to keep the answer again.
  write.keptId = *kept;
}

void MenuView::forgetInHistory(const LastWrite& write) {
  // Only writes that actually reached the history have an entry to forget.
  if (!services_.settings || !write.keptId) return;
  if (auto forgotten = keyboard::AnswerHistory(services_.settings->store()).forget(*write.keptId);
      !forgotten) {
    platform::consoleLog("[error] The answer could not be taken out of the history: " +
                         forgotten.error().description);
  }
}

void MenuView::rememberWrite(LastWrite write, bool isKept) {
  // Chips show only when more than one suggestion was asked for.
  write.showsChips = suggestionCount() > keyboard::kSingleSuggestion;
  if (isKept) keepInHistory(write);
  lastWrite_ = std::move(write);
  // After an Improve, Undo is offered for kUndoAfterImproveTime. The deadline is stored so
  // undoAfterImprove can report the time left, and the timer hides the offer and renders again.
  // Without a loop there is no timed offer.
  if (lastWrite_->wasImprove && loop_) {
    showUndoAfterImprove_ = true;
    undoAfterImproveEnd_ = loop_->now() + kUndoAfterImproveTime;
    undoAfterImproveTimeout_ = loop_->postDelayed(kUndoAfterImproveTime, [weak = weakSelf_] {
      auto self = weak.lock();
      if (!self) return;
      self->showUndoAfterImprove_ = false;
      self->invalidate();
    });
  }
}

bool MenuView::canUndo() const {
  // Undo is possible only while nothing is loading and the host field reads exactly as it did
  // right after the write. Any edit by the user ends it.
  return lastWrite_ && lastWrite_->isUndoable && !isLoading_ &&
         readHostFieldState(hostProxy()).text() == lastWrite_->after.text();
}

void MenuView::undo() {
  clearNotices();
  if (!canUndo()) return;
  // Taking the write out of `lastWrite_` means a second Undo finds nothing to undo.
  const LastWrite write = *std::exchange(lastWrite_, std::nullopt);
  forgetInHistory(write);
  showUndoAfterImprove_ = false;
  host::TextDocumentProxy& proxy = hostProxy();
  isWritingHost_ = true;
  rewriteHostField(proxy, readHostFieldState(proxy), write.before);
  isWritingHost_ = false;
  // If this write had displaced an earlier one through Repeat or Improve, the earlier one becomes
  // the last write again.
  bringBack(write.replaced);
  invalidate();
}

void MenuView::bringBack(std::shared_ptr<const LastWrite> write) {
  // The earlier write returns only when the field now reads as it did after that write. It is kept
  // in the history again under a fresh id, and it offers neither Undo nor chips.
  if (!write || readHostFieldState(hostProxy()).text() != write->after.text()) return;
  LastWrite again = *write;
  again.keptId.reset();
  again.isUndoable = false;
  again.showsChips = false;
  keepInHistory(again);
  lastWrite_ = std::move(again);
}

std::optional<ImproveUndo> MenuView::undoAfterImprove() const {
  if (!showUndoAfterImprove_ || !canUndo() || !loop_) return std::nullopt;
  // The time left is the stored deadline minus the loop's current time.
  return ImproveUndo{lastWrite_->before, lastWrite_->after.text(),
                     undoAfterImproveEnd_ - loop_->now()};
}

std::vector<std::string> MenuView::suggestions() const {
  // While streaming with several suggestions, the text written so far comes first, followed by the
  // other choices with quotes stripped.
  if (stream_ && suggestionCount() > keyboard::kSingleSuggestion) {
    std::vector<std::string> choices{stream_->written};
    for (const std::string& other : stream_->otherChoices) choices.push_back(stripQuotes(other));
    return choices;
  }
  if (!lastWrite_ || !lastWrite_->showsChips) return {};
  return lastWrite_->choices;
}

void MenuView::pickSuggestion(std::size_t index) {
  clearNotices();
  // Nothing happens unless the field is untouched since the write, the index is in range and a
  // different choice is picked.
  if (!canUndo() || index >= lastWrite_->choices.size() || index == lastWrite_->picked) return;
  LastWrite& write = *lastWrite_;
  host::TextDocumentProxy& proxy = hostProxy();
  isWritingHost_ = true;
  // Back to the end of the written choice if the user has moved the cursor since.
  const std::int64_t shift = characterCount(write.after.before) -
                             characterCount(proxy.documentContextBeforeInput().value_or(""));
  if (shift != 0) proxy.adjustTextPositionByCharacterOffset(shift);
  // Only the picked choice's characters are deleted, so spaces added around it stay in place.
  for (std::int64_t i = characterCount(write.choices[write.picked]); i > 0; --i) {
    proxy.deleteBackward();
  }
  proxy.insertText(write.choices[index]);
  isWritingHost_ = false;
  write.picked = index;
  write.after = readHostFieldState(proxy);
  // Because the write already has a kept id, its history entry gets the new choice's text.
  keepInHistory(write);
  textToCopy_ = write.choices[index];
  invalidate();
}

void MenuView::noticeHostChange() {
  // Changes the keyboard makes itself, and changes made while a request loads, are not counted as
  // the user's.
  if (!lastWrite_ || isWritingHost_ || isLoading_) return;
  const std::string text = readHostFieldState(hostProxy()).text();
  if (text == lastWrite_->after.text()) return;
  // Sent (the field emptied at once) or written on: the answer was kept. Changed inside: not.
  if (!text.empty() && !text.contains(lastWrite_->choices[lastWrite_->picked])) {
    forgetInHistory(*lastWrite_);
  }
  lastWrite_.reset();
  showUndoAfterImprove_ = false;
}

void MenuView::repeatRequest() {
  clearNotices();
  isLoading_ = true;
  moveHostCursorToEnd(ButtonType::refresh);
}

void MenuView::moveHostCursorToEnd(ButtonType kind) {
  buttonType_ = kind;
  // The keyboard writes again: the last write can no longer be swapped, and its answer is not the
  // one kept unless it comes back (Undo, or a failed request).
  replacedWrite_.reset();
  if (lastWrite_) {
    forgetInHistory(*lastWrite_);
    // The displaced write is held so that a failed request or an Undo can bring it back.
    replacedWrite_ = std::make_shared<const LastWrite>(*std::move(lastWrite_));
  }
  lastWrite_.reset();
  showUndoAfterImprove_ = false;
  // The snapshot is taken before the cursor moves, so it records the field exactly as the user
  // left it.
  fieldBeforeWrite_ = readHostFieldState(hostProxy());
  hostProxy().adjustTextPositionByCharacterOffset(kCursorMoveToEnd);
  if (loop_) {
    // If the host does not report within kHostReportTimeout, hostReportTimedOut stops the loading.
    // handleButtonClicked cancels this timer when the report arrives.
    hostReportTimeout_ = loop_->postDelayed(kHostReportTimeout, [weak = weakSelf_] {
      if (auto self = weak.lock()) self->hostReportTimedOut();
    });
  }
}

void MenuView::hostReportTimedOut() {
  // This acts only while a Repeat or Improve still waits for its report.
  if (buttonType_ != ButtonType::refresh && buttonType_ != ButtonType::improve) return;
  buttonType_ = ButtonType::none;
  isLoading_ = false;
  invalidate();
}

void MenuView::handleButtonClicked() {
  platform::consoleLog("notification received");
  // Repeat and Improve replace the host text when the report arrives. Any other report is treated
  // as a change the user made.
  switch (buttonType_) {
    case ButtonType::refresh:
      platform::consoleLog(".refresh called");
      hostReportTimeout_.cancel();
      replaceHostText(ButtonType::refresh);
      break;
    case ButtonType::improve:
      platform::consoleLog(".improve called");
      hostReportTimeout_.cancel();
      replaceHostText(ButtonType::improve);
      break;
    case ButtonType::reply:
    case ButtonType::none:
      noticeHostChange();
      break;
  }
  // The reset makes a second report act as a user change, not as another replacement.
  buttonType_ = ButtonType::none;
}

void MenuView::replaceHostText(ButtonType kind) {
  buttonType_ = ButtonType::none;
  host::TextDocumentProxy& proxy = hostProxy();
  // The snapshot keeps an earlier text when the field is empty; Improve must not bring it back.
  if (kind == ButtonType::improve && isBlank(readHostFieldState(proxy).text())) {
    refuseEmptyImprove();
    return;
  }
  // Repeat on an Improve page that has no text yet (its Improve was refused) has nothing to
  // improve either.
  if (const PageStack current = pageStack();
      kind == ButtonType::refresh && !current.empty() &&
      current.back().type == ConversationOpenerType::improve &&
      isBlank(current.back().input.value_or(""))) {
    refuseEmptyImprove();
    return;
  }
  const std::string readText = bindings_.controller.inputReadText();
  platform::consoleLog("INPUT TEXT READ: " + readText);
  // `deletedText` records exactly what the backward deletions below remove, so that a failed
  // request can put it back.
  const std::size_t count = platform::graphemeCount(readText);
  HostReplacement replacement{.kind = kind,
                              .deletedText = textBeforeCursor(proxy, count),
                              .fieldBefore = fieldBeforeWrite_};

  PageStack stack = pageStack();
  if (!stack.empty()) {
    if (kind == ButtonType::improve) {
      // The Improve page's input becomes the read text, which the prompt is built from.
      stack.back().input = readText;
      setPageStack(std::move(stack));
    }
    // After the deletions below, which the host reports one by one before this runs.
    if (loop_) {
      loop_->post([weak = weakSelf_, replacement]() mutable {
        if (auto self = weak.lock()) self->regenerateIntoHost(std::move(replacement));
      });
    }
  }
  platform::consoleLog("starting to delete");
  // One backward deletion per grapheme of the read text. The posted regeneration runs after these
  // deletions.
  for (std::size_t i = 0; i < count; ++i) proxy.deleteBackward();
  platform::consoleLog("finished deletion");
}

void MenuView::refuseEmptyImprove() {
  // The notice is shown as the copy text, together with the failure caption.
  textToCopy_ = std::string(kEmptyImproveNotice);
  showFailureCaption_ = true;
  isLoading_ = false;
  invalidate();
}

void MenuView::regenerateIntoHost(HostReplacement replacement) {
  const std::string& after = bindings_.controller.inputReadTextAfter();
  const std::size_t afterCount = platform::graphemeCount(after);
  std::int64_t offset = kCursorMoveToEnd;
  // When the host still shows text after the cursor, the move goes forward by its count. That
  // count is recorded as `forwardMove` so that restoreHostText can step back.
  if (afterCount > 0) {
    platform::consoleLog(
        "[debug] self.controller.inputReadTextAfter.count = true\n"
        "self.controller.inputReadTextAfter = " +
        after);
    offset = static_cast<std::int64_t>(afterCount);
    replacement.forwardMove = offset;
  }
  hostProxy().adjustTextPositionByCharacterOffset(offset);
  generate(std::move(replacement));
}

void MenuView::insertIntoHost(const HostReplacement& replacement, const std::string& answer) {
  hostProxy().insertText(answer);
  // Improve closes its page, but only when a single suggestion is asked for.
  if (replacement.kind == ButtonType::improve) closeImprovePage();
}

void MenuView::closeImprovePage() {
  // With several suggestions the page stays, showing them to pick from, as an answer's page does.
  if (suggestionCount() > keyboard::kSingleSuggestion) return;
  PageStack stack = pageStack();
  if (stack.empty()) return;
  stack.pop_back();
  setPageStack(std::move(stack));
}

void MenuView::restoreHostText(const HostReplacement& replacement) {
  // When nothing was deleted there is nothing to put back, and no earlier write is brought back
  // either.
  if (replacement.deletedText.empty()) return;
  host::TextDocumentProxy& proxy = hostProxy();
  // Back to where the deletion happened, so the text returns in its old place.
  if (replacement.forwardMove > 0)
    proxy.adjustTextPositionByCharacterOffset(-replacement.forwardMove);
  proxy.insertText(replacement.deletedText);
  // The write that the failed Repeat or Improve displaced becomes the last write again if the
  // field still matches it.
  bringBack(std::exchange(replacedWrite_, nullptr));
}

}  // namespace lumeno::menu
