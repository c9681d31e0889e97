/*
 * Turns the body of an unwanted answer into text a person can read. If the body parses as bounded
 * JSON, three shapes are tried in order: a nested error message, an error string, then a top-level
 * message. Otherwise it falls back to the body's first bytes.
 */
#include "completion/server_message.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "platform/bounded_json.h"

namespace lumeno::completion {

std::string serverMessage(std::string_view body) {
  const auto answer = platform::parseBoundedJson(body);
  if (answer && answer->is_object()) {
    const auto error = answer->find("error");
    if (error != answer->end() && error->is_object() && error->contains("message") &&
        (*error)["message"].is_string()) {
      return (*error)["message"].get<std::string>();
    }
    if (error != answer->end() && error->is_string()) return error->get<std::string>();
    const auto message = answer->find("message");
    if (message != answer->end() && message->is_string()) return message->get<std::string>();
  }
  // Bodies are cut at kLongestQuotedBody bytes, then moved back over continuation bytes so the cut
  // falls before a lead byte. Example: with a two-byte character at bytes 299 and 300, length goes
  // from 300 to 299.
  std::size_t length = std::min(body.size(), kLongestQuotedBody);
  // Not within a UTF-8 sequence: a cut one would be no text.
  while (length < body.size() && length > 0 &&
         (static_cast<unsigned char>(body[length]) & 0xC0) == 0x80)
    --length;
  std::string start(body.substr(0, length));
  while (!start.empty() && std::isspace(static_cast<unsigned char>(start.back()))) start.pop_back();
  // The fallback is also used when the body held only white space.
  return start.empty() ? "(no message)" : start;
}

}  // namespace lumeno::completion
