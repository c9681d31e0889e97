// Answers written into the host field as they arrive ("Show answers as they are written"), with
// the rules of a whole answer: quotes cleaned, a space after a word before the caret, Repeat and
// Improve writing where the old text was, Undo back to the field before the first word; and Stop.

#include <utility>

#include "menu/host_field_state.h"
#include "menu/menu_view.h"
#include "menu/strip_quotes.h"
#include "platform/console.h"

namespace lumeno::menu {

using catalogue::ButtonType;

bool MenuView::showsAnswersAsWritten() const {
  return services_.settings && services_.settings->showAnswersAsWritten();
}

void MenuView::generateStreamed(std::string prompt, catalogue::ConversationOpenerType kind,
                                std::optional<HostReplacement> replacement) {
  // One answer at a time writes into the field: a new one ends the one before where it is.
  stopStreaming();
  isLoading_ = true;
  const std::uint64_t id = ++lastStreamId_;
  completion::NetworkManager& network = networkManager();
  // Pieces and the end come on the client's worker thread, in order; they are handled in that
  // order on this menu's loop.
  platform::TaskPoster mainLoop = loop_ ? loop_->poster() : platform::TaskPoster();
  // Built from a value: clang sees the nested type as not default-constructible here.
  stream_.emplace(ActiveStream{});
  stream_->id = id;
  stream_->replacement = std::move(replacement);
  completion::CompletionStream request = network.streamCompletions(
      std::move(prompt), kind, kCompletionAttemptsLeft, suggestionCount(),
      [weak = weakSelf_, mainLoop, id](std::size_t choice, std::string_view text) {
        mainLoop.post([weak, id, choice, text = std::string(text)] {
          if (auto self = weak.lock()) self->applyStreamPiece(id, choice, text);
        });
      },
      [weak = weakSelf_, mainLoop, id](platform::Result<std::vector<std::string>> outcome) {
        mainLoop.post([weak, id, outcome = std::move(outcome)]() mutable {
          if (auto self = weak.lock()) self->applyStreamResult(id, std::move(outcome));
        });
      });
  if (stream_ && stream_->id == id) stream_->request = std::move(request);
}

void MenuView::applyStreamPiece(std::uint64_t id, std::size_t choice, std::string_view text) {
  if (!stream_ || stream_->id != id) return;  // stopped, or superseded
  ActiveStream& stream = *stream_;
  if (choice > 0) {
    if (stream.otherChoices.size() < choice) stream.otherChoices.resize(choice);
    stream.otherChoices[choice - 1] += text;
  } else if (std::string cleaned = stream.answer.add(text); !cleaned.empty()) {
    // The user has taken the field over: the answer stops where it is.
    if (!writeStreamText(stream, std::move(cleaned))) return stopStreaming();
  }
  invalidate();
}

bool MenuView::writeStreamText(ActiveStream& stream, std::string text) {
  host::TextDocumentProxy& proxy = hostProxy();
  const bool isFirst = stream.written.empty();
  std::string written = text;
  if (isFirst) {
    if (stream.replacement) {
      stream.before = stream.replacement->fieldBefore;
    } else {
      stream.before = readHostFieldState(proxy);
      // An answer is a message of its own, not the end of the word before the cursor.
      if (needsSeparatingSpace(stream.before.before)) {
        std::string spaced(1, ' ');
        text = std::move(spaced.append(text));
      }
    }
  } else if (readHostFieldState(proxy) != stream.after) {
    return false;
  }
  isWritingHost_ = true;
  proxy.insertText(text);
  isWritingHost_ = false;
  stream.written += written;
  stream.after = readHostFieldState(proxy);
  return true;
}

void MenuView::applyStreamResult(std::uint64_t id,
                                 platform::Result<std::vector<std::string>> outcome) {
  if (!stream_ || stream_->id != id) return;
  if (!outcome) return endStream(outcome.error());
  // The whole texts of the other choices, should a server have sent them otherwise.
  for (std::size_t i = 1; i < outcome->size(); ++i) {
    if (stream_->otherChoices.size() < i) stream_->otherChoices.resize(i);
    stream_->otherChoices[i - 1] = (*outcome)[i];
  }
  // A server that does not stream answers in one piece.
  if (!stream_->answer.raw().empty() || outcome->front().empty()) return endStream(std::nullopt);
  applyStreamPiece(id, 0, outcome->front());
  if (stream_ && stream_->id == id) endStream(std::nullopt);
}

void MenuView::stopStreaming() {
  if (!stream_) return;
  stream_->request.stop();
  endStream(std::nullopt);
}

void MenuView::endStream(const std::optional<platform::Error>& failure) {
  ActiveStream stream = std::move(*stream_);
  stream_.reset();
  // Quotes held back at the end close the answer: they go, so nothing is left to write.
  if (std::string rest = stream.answer.finish(); !rest.empty()) writeStreamText(stream, rest);
  // Written mid-text, the answer is kept apart from the word after it too, unless the user has
  // taken the field over.
  if (!stream.replacement && !stream.written.empty() && needsSpaceAfter(stream.after.after) &&
      needsSeparatingSpace(stream.after.before) &&
      readHostFieldState(hostProxy()) == stream.after) {
    isWritingHost_ = true;
    hostProxy().insertText(" ");
    isWritingHost_ = false;
    stream.after = readHostFieldState(hostProxy());
  }
  // The user typed into the field while it streamed: the answer was cut and changed, so it is not
  // the one kept in the history.
  const bool isTakenOver =
      !stream.written.empty() && readHostFieldState(hostProxy()) != stream.after;
  isLoading_ = false;
  // What the user typed while the answer loaded counts now: the last write is given up.
  noticeHostChange();
  if (failure) {
    generationFailed(*failure);
  } else {
    textToCopy_ = stream.written;
  }
  if (stream.written.empty()) {
    if (stream.replacement) restoreHostText(*stream.replacement);
    invalidate();
    return;
  }
  LastWrite write;
  write.before = stream.before;
  write.after = stream.after;
  write.choices.push_back(stream.written);
  for (const std::string& other : stream.otherChoices) {
    // Later empty ones offer nothing to pick.
    if (std::string cleaned = stripQuotes(other); !cleaned.empty()) {
      write.choices.push_back(std::move(cleaned));
    }
  }
  write.wasImprove = stream.replacement && stream.replacement->kind == ButtonType::improve;
  if (stream.replacement) write.replaced = std::exchange(replacedWrite_, nullptr);
  nameWrite(write);
  if (write.wasImprove) closeImprovePage();
  rememberWrite(std::move(write), !isTakenOver);
  invalidate();
}

}  // namespace lumeno::menu
