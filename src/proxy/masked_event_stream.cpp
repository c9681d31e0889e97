/*
 * Passes an upstream's server-sent event stream on with `secret_` masked, as bytes arrive. add()
 * cuts the bytes into lines and readLine() gathers one event's fields and data lines until a blank
 * line, when dispatch() rewrites the event. For a chat chunk, each choice's "delta.content" runs
 * through its own SecretMaskingStream in masks_, kept across events by choice index, so a key
 * split over events is still caught. Text still held back is sent as extra events, copied from
 * lastChunk_, before "[DONE]" or an error event, or by finish(). Once an event passes the size
 * bound, every later call fails or yields nothing.
 */
#include "proxy/masked_event_stream.h"

#include <utility>

namespace lumeno::proxy {

namespace {

// Members stay in the order the upstream wrote them.
using json = nlohmann::ordered_json;

std::string dumped(const json& value) {
  // Compact output; invalid UTF-8 is replaced instead of throwing, so dumping an upstream's string
  // cannot fail.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Masks `secret` in every string of `value` (object keys stay: they are the format's own names);
// true when one changed.
bool maskStrings(json& value, std::string_view secret) {
  if (value.is_string()) {
    std::string masked = platform::maskSecret(value.get<std::string>(), secret);
    // Only a real change counts, so an event with nothing to mask is not rewritten.
    if (masked == value.get_ref<const std::string&>()) return false;
    value = std::move(masked);
    return true;
  }
  bool isChanged = false;
  if (value.is_structured()) {
    for (auto& member : value) isChanged |= maskStrings(member, secret);
  }
  return isChanged;
}

// An event that ends the answer: its end ("[DONE]") or an error.
bool isLast(const std::string& data, const json& parsed) {
  return data == "[DONE]" || (parsed.is_object() && parsed.contains("error"));
}

}  // namespace

MaskedEventStream::MaskedEventStream(std::string secret, std::size_t maxEventBytes)
    : secret_(std::move(secret)), maxEventBytes_(maxEventBytes) {}

std::string MaskedEventStream::masked(std::string text) const {
  return platform::maskSecret(std::move(text), secret_);
}

platform::SecretMaskingStream& MaskedEventStream::maskOf(std::size_t choice) {
  return masks_.try_emplace(choice, secret_).first->second;
}

platform::Result<std::string> MaskedEventStream::add(std::string_view bytes) {
  std::string out;
  // Sets hasFailed_, so each later add() fails the same way.
  const auto failure = [this] {
    hasFailed_ = true;
    return platform::fail("upstream stream", 0,
                          "An event of the upstream's stream is larger than " +
                              std::to_string(maxEventBytes_) + " bytes.");
  };
  if (hasFailed_) return failure();
  while (!bytes.empty()) {
    // A line ends at "\n", "\r" or "\r\n"; the "\n" of a "\r\n" split across reads is skipped.
    if (lastWasCarriageReturn_ && bytes.front() == '\n') bytes.remove_prefix(1);
    lastWasCarriageReturn_ = false;
    const std::size_t end = bytes.find_first_of("\r\n");
    const std::string_view part = bytes.substr(0, end);
    // The part is counted before it is kept, so a line that never ends cannot grow past the bound:
    // with a bound of 10, an 11-byte part fails at once.
    eventBytes_ += part.size();
    if (eventBytes_ > maxEventBytes_) return failure();
    line_.append(part);
    if (end == std::string_view::npos) break;
    lastWasCarriageReturn_ = bytes[end] == '\r';
    bytes.remove_prefix(end + 1);
    // Each line end counts one byte; the "\n" of a "\r\n" skipped on the next read is not counted.
    ++eventBytes_;  // the line's end
    readLine(std::exchange(line_, {}), out);
  }
  return out;
}

void MaskedEventStream::readLine(std::string_view line, std::string& out) {
  if (line.empty()) return dispatch(out);
  const auto colon = line.find(':');
  // Without a colon, substr(0, npos) is the whole line, so a bare "data" line gives an empty
  // value.
  if (line.substr(0, colon) != "data") {
    fields_.emplace_back(line);  // "event", "id", "retry", a comment: passed on masked
    return;
  }
  std::string_view value = colon == std::string_view::npos ? "" : line.substr(colon + 1);
  if (value.starts_with(' ')) value.remove_prefix(1);
  data_.emplace_back(value);
}

void MaskedEventStream::dispatch(std::string& out) {
  eventBytes_ = 0;
  // A blank line after a blank line ends no event and writes nothing.
  if (fields_.empty() && data_.empty()) return;
  std::string data;
  for (std::size_t i = 0; i < data_.size(); ++i) {
    if (i > 0) data += '\n';
    data += data_[i];
  }
  // Parsed without exceptions: text that is not JSON, such as "[DONE]", is a discarded value and
  // only gets the plain text masking below.
  json parsed = json::parse(data, nullptr, false);
  // Nothing comes after it: what each choice held back goes first.
  if (isLast(data, parsed)) out += flushHeld();
  if (parsed.is_object() || parsed.is_array()) {
    // A key may also stand in an escaped form ("\u0073k-…") that only the parsed text shows.
    bool isChanged = parsed.is_object() && maskChunk(parsed);
    isChanged |= maskStrings(parsed, secret_);
    if (isChanged) data = dumped(parsed);
    if (parsed.is_object() && parsed.contains("choices")) {
      // Kept without "choices", so a held piece's event repeats the chunk's other members, such as
      // its id and model.
      lastChunk_ = std::move(parsed);
      lastChunk_.erase("choices");
    }
  }
  // Masks the whole text as well, which covers data that did not parse.
  data = masked(std::move(data));
  for (const std::string& field : fields_) out += masked(field) + '\n';
  if (!data_.empty()) {
    // Each line of the data becomes its own "data: " line, so several data lines come back as
    // several lines.
    for (std::size_t begin = 0;;) {
      const std::size_t end = data.find('\n', begin);
      out += "data: ";
      out.append(data, begin, end == std::string::npos ? std::string::npos : end - begin);
      out += '\n';
      if (end == std::string::npos) break;
      begin = end + 1;
    }
  }
  out += '\n';
  fields_.clear();
  data_.clear();
}

bool MaskedEventStream::maskChunk(json& chunk) {
  const auto choices = chunk.find("choices");
  if (choices == chunk.end() || !choices->is_array()) return false;
  bool isChanged = false;
  for (std::size_t position = 0; position < choices->size(); ++position) {
    json& choice = (*choices)[position];
    if (!choice.is_object()) continue;
    const auto index = choice.find("index");
    const std::size_t key =
        index != choice.end() && index->is_number_unsigned() ? index->get<std::size_t>() : position;
    const auto delta = choice.find("delta");
    const bool hasText = delta != choice.end() && delta->is_object() &&
                         delta->contains("content") && (*delta)["content"].is_string();
    const std::string text = hasText ? (*delta)["content"].get<std::string>() : std::string();
    std::string shown = maskOf(key).add(text);
    // Its last piece: nothing may stay held back.
    const auto reason = choice.find("finish_reason");
    if (reason != choice.end() && !reason->is_null()) {
      shown += maskOf(key).finish();
      // Dropped once finished, so a later choice with this index starts with a fresh mask.
      masks_.erase(key);
    }
    if (hasText ? shown == text : shown.empty()) continue;
    // A delta is made when missing, so held text can go out in a choice that brought none.
    if (!hasText && (delta == choice.end() || !delta->is_object()))
      choice["delta"] = json::object();
    choice["delta"]["content"] = std::move(shown);
    isChanged = true;
  }
  return isChanged;
}

std::string MaskedEventStream::flushHeld() {
  std::string out;
  for (auto& [index, mask] : masks_) {
    std::string rest = mask.finish();
    if (rest.empty()) continue;
    json event = lastChunk_.is_object() ? lastChunk_ : json::object();
    event["choices"] = json::array({{{"index", index},
                                     {"delta", {{"content", std::move(rest)}}},
                                     {"finish_reason", nullptr}}});
    out += "data: " + masked(dumped(event)) + "\n\n";
  }
  masks_.clear();
  return out;
}

std::string MaskedEventStream::finish() {
  // After a failure nothing held is sent.
  if (hasFailed_) return {};
  return flushHeld();
}

}  // namespace lumeno::proxy
