/*
 * Encodes a list of byte strings as each item's decimal byte length, a colon, then its bytes, and
 * decodes that form back; {"ab", ""} becomes "2:ab0:". Decoding reads a length, skips the colon,
 * takes that many bytes, and repeats until no input is left.
 */
#include "platform/text_list_encoding.h"

#include <charconv>
#include <system_error>

namespace lumeno::platform {

std::string encodeTextList(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) {
    out += std::to_string(item.size());
    out += ':';
    out += item;
  }
  return out;
}

std::optional<std::vector<std::string>> decodeTextList(std::string_view data) {
  std::vector<std::string> items;
  while (!data.empty()) {
    std::size_t length = 0;
    // from_chars into size_t refuses a sign or non-digits, and a length too large to fit.
    auto [end, error] = std::from_chars(data.data(), data.data() + data.size(), length);
    if (error != std::errc() || end == data.data() + data.size() || *end != ':')
      return std::nullopt;
    data.remove_prefix(static_cast<std::size_t>(end - data.data()) + 1);
    // The length claims more bytes than are left.
    if (length > data.size()) return std::nullopt;
    items.emplace_back(data.substr(0, length));
    data.remove_prefix(length);
  }
  return items;
}

}  // namespace lumeno::platform
