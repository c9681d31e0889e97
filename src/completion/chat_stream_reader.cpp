/*
 * Turns server-sent-event bytes into pieces of choice text: read() cuts the bytes into lines,
 * readLine() gathers each event's "data" lines into data_, and an empty line makes dispatch()
 * parse the gathered event as JSON and append each choice's delta content to texts_ and to the
 * returned pieces. The unfinished line, the gathered data and a trailing "\r" carry over between
 * read() calls, so an event may be split anywhere. Once "[DONE]" arrives or an error is returned,
 * later reads return no pieces.
 */
#include "completion/chat_stream_reader.h"

#include <algorithm>
#include <cctype>

#include "completion/chat_gpt_response.h"
#include "platform/bounded_json.h"

namespace lumeno::completion {

namespace {

using nlohmann::json;

// Stream failures use the same domain and codes as a whole answer that fails to decode.
std::unexpected<platform::Error> decodingFailure(DecodingError code, std::string description) {
  return platform::fail(std::string(kDecodingDomain), static_cast<std::int64_t>(code),
                        std::move(description));
}

}  // namespace

// Only the part before the first ';' counts, with spaces removed and letters lowered:
// "Text/Event-Stream; charset=utf-8" becomes "text/event-stream" and matches.
bool isEventStream(std::string_view contentType) {
  std::string mediaType(contentType.substr(0, contentType.find(';')));
  std::erase_if(mediaType, [](unsigned char c) { return std::isspace(c); });
  std::ranges::transform(mediaType, mediaType.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return mediaType == "text/event-stream";
}

// A choiceCount of 0 is raised to 1, so the first choice is always kept.
ChatStreamReader::ChatStreamReader(std::size_t choiceCount, std::size_t maxEventBytes)
    : choiceCount_(std::max<std::size_t>(choiceCount, 1)), maxEventBytes_(maxEventBytes) {}

platform::Result<std::vector<ChatStreamReader::Piece>> ChatStreamReader::read(
    std::string_view bytes) {
  std::vector<Piece> pieces;
  for (const char c : bytes) {
    // After the end or a failure, the remaining bytes are ignored.
    if (isDone_ || hasFailed_) break;
    // A line ends at "\n", "\r" or "\r\n"; the "\n" of a "\r\n" split across reads is skipped.
    const bool isLineEnd = c == '\n' || c == '\r';
    if (c == '\n' && lastWasCarriageReturn_) {
      lastWasCarriageReturn_ = false;
      continue;
    }
    lastWasCarriageReturn_ = c == '\r';
    if (!isLineEnd) {
      line_ += c;
      // The limit covers the unfinished line plus the data already gathered for this event, so
      // many small data lines cannot pass it either.
      if (line_.size() + data_.size() > maxEventBytes_) {
        hasFailed_ = true;
        return decodingFailure(
            DecodingError::dataCorrupted,
            "An event of the answer is larger than " + std::to_string(maxEventBytes_) + " bytes.");
      }
      continue;
    }
    // line_ is emptied before readLine, so the next line starts empty even if this one fails.
    const std::string line = std::exchange(line_, {});
    if (auto result = readLine(line, pieces); !result) {
      hasFailed_ = true;
      return std::unexpected(result.error());
    }
  }
  return pieces;
}

platform::Result<void> ChatStreamReader::readLine(std::string_view line,
                                                  std::vector<Piece>& pieces) {
  // An empty line ends the event being gathered.
  if (line.empty()) return dispatch(pieces);
  if (line.front() == ':') return {};  // a comment, such as a keep-alive
  const auto colon = line.find(':');
  const std::string_view field = line.substr(0, colon);
  if (field != "data") return {};  // "event", "id", "retry": nothing an answer needs
  // A line without a colon is all field name, so a bare "data" adds an empty data line.
  std::string_view value = colon == std::string_view::npos ? "" : line.substr(colon + 1);
  // Only one leading space is dropped: "data:  x" keeps " x".
  if (value.starts_with(' ')) value.remove_prefix(1);
  // Several data lines of one event are joined with "\n".
  if (hasData_) data_ += '\n';
  data_ += value;
  hasData_ = true;
  return {};
}

platform::Result<void> ChatStreamReader::dispatch(std::vector<Piece>& pieces) {
  // A blank line with no data before it dispatches nothing.
  if (!hasData_) return {};
  const std::string data = std::exchange(data_, {});
  hasData_ = false;
  if (data == "[DONE]") {
    isDone_ = true;
    return {};
  }
  const auto event = platform::parseBoundedJson(data);
  if (!event) {
    return decodingFailure(DecodingError::dataCorrupted,
                           "An event of the answer is not valid JSON (or nests too deep).");
  }
  if (!event->is_object()) {
    return decodingFailure(DecodingError::typeMismatch, "An event of the answer is not an object.");
  }
  // The message is used only when "error" is an object whose "message" is a string; otherwise the
  // whole member is shown as JSON.
  if (auto error = event->find("error"); error != event->end()) {
    const json* message =
        error->is_object() && error->contains("message") ? &(*error)["message"] : nullptr;
    return decodingFailure(
        DecodingError::dataCorrupted,
        "The server reported an error: " +
            (message && message->is_string() ? message->get<std::string>() : error->dump()));
  }
  // Only the first event that names a model sets it.
  if (auto model = event->find("model"); model_.empty() && model != event->end() && model->is_string())
    model_ = model->get<std::string>();
  auto choices = event->find("choices");
  if (choices == event->end() || choices->is_null()) return {};  // e.g. a chunk of usage only
  if (!choices->is_array()) {
    return decodingFailure(DecodingError::typeMismatch,
                           "The member \"choices\" of an event is not an array.");
  }
  // Any non-empty choices array counts, even one whose deltas carry no text.
  hasChoices_ = hasChoices_ || !choices->empty();
  for (const json& choice : *choices) {
    if (!choice.is_object()) {
      return decodingFailure(DecodingError::typeMismatch, "A choice of an event is not an object.");
    }
    std::size_t index = 0;
    // A missing index means choice 0; a negative or fractional index fails the stream.
    if (auto at = choice.find("index"); at != choice.end()) {
      if (!at->is_number_unsigned()) {
        return decodingFailure(DecodingError::typeMismatch,
                               "The index of a choice is not a whole number.");
      }
      index = at->get<std::size_t>();
    }
    auto delta = choice.find("delta");
    if (delta == choice.end() || delta->is_null()) continue;
    if (!delta->is_object()) {
      return decodingFailure(DecodingError::typeMismatch,
                             "The delta of a choice is not an object.");
    }
    auto content = delta->find("content");
    if (content == delta->end() || content->is_null()) continue;
    if (!content->is_string()) {
      return decodingFailure(DecodingError::typeMismatch,
                             "The content of a delta is not a string.");
    }
    // This check comes after the type checks, so a malformed delta of a choice not asked for still
    // fails the stream.
    if (index >= choiceCount_) continue;  // not asked for
    // texts_ grows only up to the highest index seen, so it can be shorter than choiceCount_.
    if (texts_.size() <= index) texts_.resize(index + 1);
    std::string text = content->get<std::string>();
    if (text.empty()) continue;
    texts_[index] += text;
    pieces.push_back({index, std::move(text)});
  }
  return {};
}

}  // namespace lumeno::completion
