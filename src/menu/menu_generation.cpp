// Generation and the host field: starting a result page, the request, the answer, and the
// Repeat / Improve replacement of the host text.

#include <utility>

#include "keyboard/keyboard_view_controller.h"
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
  const std::size_t taken = std::min(count, available);
  return std::string(platform::graphemeSlice(before, available - taken));
}

}  // namespace

void MenuView::startResultPage() {
  isLoading_ = true;
  const PageStack stack = pageStack();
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
  std::string prompt = prompt::buildPrompt(stack, selectedLanguage(), random);
  const ConversationOpenerType kind =
      !stack.empty() && stack.back().type ? *stack.back().type : ConversationOpenerType::compliment;

  completion::NetworkManager& network =
      services_.networkManager ? *services_.networkManager : completion::NetworkManager::shared();
  // The client answers on its worker thread; the answer is handled on this menu's loop.
  platform::TaskPoster mainLoop = loop_ ? loop_->poster() : platform::TaskPoster();
  network.fetchCompletion(
      std::move(prompt), kind, kCompletionAttemptsLeft,
      [weak = weakSelf_, mainLoop,
       replacement = std::move(replacement)](platform::Result<std::string> outcome) mutable {
        mainLoop.post([weak = std::move(weak), replacement = std::move(replacement),
                       outcome = std::move(outcome)]() mutable {
          if (auto self = weak.lock()) {
            self->applyCompletionResult(std::move(outcome), std::move(replacement));
          }
        });
      });
}

void MenuView::applyCompletionResult(platform::Result<std::string> outcome,
                                     std::optional<HostReplacement> replacement) {
  if (!outcome) {
    textToCopy_ = std::string(kServerErrorText);
    showFailureCaption_ = true;
    isLoading_ = false;
    platform::consoleLog("Error: " + outcome.error().description);
    if (replacement) restoreHostText(*replacement);
    invalidate();
    return;
  }
  std::string cleaned = stripQuotes(*outcome);
  textToCopy_ = cleaned;
  if (cleaned.empty()) {
    if (replacement) restoreHostText(*replacement);
  } else if (replacement) {
    insertIntoHost(*replacement, cleaned);
  } else {
    hostProxy().insertText(cleaned);
  }
  isLoading_ = false;
  invalidate();
}

void MenuView::repeatRequest() {
  clearNotices();
  isLoading_ = true;
  moveHostCursorToEnd(ButtonType::refresh);
}

void MenuView::moveHostCursorToEnd(ButtonType kind) {
  buttonType_ = kind;
  hostProxy().adjustTextPositionByCharacterOffset(kCursorMoveToEnd);
  if (loop_) {
    hostReportTimeout_ = loop_->postDelayed(kHostReportTimeout, [weak = weakSelf_] {
      if (auto self = weak.lock()) self->hostReportTimedOut();
    });
  }
}

void MenuView::hostReportTimedOut() {
  if (buttonType_ != ButtonType::refresh && buttonType_ != ButtonType::improve) return;
  buttonType_ = ButtonType::none;
  isLoading_ = false;
  invalidate();
}

void MenuView::handleButtonClicked() {
  platform::consoleLog("notification received");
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
      break;
  }
  buttonType_ = ButtonType::none;
}

void MenuView::replaceHostText(ButtonType kind) {
  buttonType_ = ButtonType::none;
  const std::string readText = bindings_.controller.inputReadText();
  platform::consoleLog("INPUT TEXT READ: " + readText);
  host::TextDocumentProxy& proxy = hostProxy();
  const std::size_t count = platform::graphemeCount(readText);
  HostReplacement replacement{.kind = kind, .deletedText = textBeforeCursor(proxy, count)};

  PageStack stack = pageStack();
  if (!stack.empty()) {
    if (kind == ButtonType::improve) {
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
  for (std::size_t i = 0; i < count; ++i) proxy.deleteBackward();
  platform::consoleLog("finished deletion");
}

void MenuView::regenerateIntoHost(HostReplacement replacement) {
  const std::string& after = bindings_.controller.inputReadTextAfter();
  const std::size_t afterCount = platform::graphemeCount(after);
  std::int64_t offset = kCursorMoveToEnd;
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
  if (replacement.kind != ButtonType::improve) return;
  PageStack stack = pageStack();
  if (stack.empty()) return;
  stack.pop_back();
  setPageStack(std::move(stack));
}

void MenuView::restoreHostText(const HostReplacement& replacement) {
  if (replacement.deletedText.empty()) return;
  host::TextDocumentProxy& proxy = hostProxy();
  // Back to where the deletion happened, so the text returns in its old place.
  if (replacement.forwardMove > 0)
    proxy.adjustTextPositionByCharacterOffset(-replacement.forwardMove);
  proxy.insertText(replacement.deletedText);
}

}  // namespace lumeno::menu
