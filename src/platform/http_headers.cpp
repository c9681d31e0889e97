/*
 * Keeps header fields in arrival order with duplicates, and returns the first value whose name
 * matches without regard to case.
 */
#include "platform/http_headers.h"

#include <algorithm>
#include <cctype>

namespace lumeno::platform {

void HttpHeaders::add(std::string name, std::string value) {
  fields_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> HttpHeaders::value(std::string_view name) const {
  auto sameName = [&](const auto& field) {
    // Lengths must match too, so a name is never matched by a longer one; bytes go through
    // unsigned char before tolower.
    return std::ranges::equal(field.first, name, [](unsigned char a, unsigned char b) {
      return std::tolower(a) == std::tolower(b);
    });
  };
  const auto found = std::ranges::find_if(fields_, sameName);
  if (found == fields_.end()) return std::nullopt;
  return found->second;
}

}  // namespace lumeno::platform
