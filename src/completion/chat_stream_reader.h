#pragma once
// Reads a chat-completions answer sent as server-sent events, piece by piece as the bytes arrive:
// "data: {...}" events whose choices carry "delta" {"content": ...}, ended by "data: [DONE]".
//
// The bounds of a whole answer hold here too: no event may be larger than `maxEventBytes`, none
// may nest deeper than a whole answer may, and the caller's HTTP request bounds the total. Only
// the first `choiceCount` choices are kept; text for others is dropped as it arrives.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace lumeno::completion {

// Far more than one event of a token or a few carries.
inline constexpr std::size_t kMaxStreamEventBytes = 64 * 1024;

class ChatStreamReader {
 public:
  // New text of one choice.
  struct Piece {
    std::size_t choice = 0;
    std::string text;
  };

  explicit ChatStreamReader(std::size_t choiceCount,
                            std::size_t maxEventBytes = kMaxStreamEventBytes);

  // The pieces that `bytes` complete, in order, or the error of the first event that is too
  // large, is not a chunk of an answer, or reports an error of the server's. After an error or
  // the end ("[DONE]") nothing more is read.
  platform::Result<std::vector<Piece>> read(std::string_view bytes);

  bool isDone() const { return isDone_; }
  // Whether any event carried choices (a stream that ends without one has no answer).
  bool hasChoices() const { return hasChoices_; }
  // Each kept choice's text so far, by index; choices that sent nothing are empty.
  const std::vector<std::string>& texts() const { return texts_; }
  // The model that the first event naming one says wrote the answer; empty while none has.
  const std::string& model() const { return model_; }

 private:
  platform::Result<void> dispatch(std::vector<Piece>& pieces);
  platform::Result<void> readLine(std::string_view line, std::vector<Piece>& pieces);

  std::size_t choiceCount_;
  std::size_t maxEventBytes_;
  std::string line_;  // the unfinished line
  std::string data_;  // the data lines of the event being read
  bool hasData_ = false;
  bool lastWasCarriageReturn_ = false;
  bool isDone_ = false;
  bool hasFailed_ = false;
  bool hasChoices_ = false;
  std::vector<std::string> texts_;
  std::string model_;
};

// Whether an answer with this Content-Type is an event stream rather than one JSON body.
bool isEventStream(std::string_view contentType);

}  // namespace lumeno::completion
