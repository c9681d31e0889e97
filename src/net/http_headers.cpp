/*
 * Stores header fields as an ordered list of name and value pairs. Lookups scan the list linearly,
 * comparing names byte by byte with ASCII case folding.
 */
#include "net/http_headers.h"

#include <algorithm>
#include <cctype>
#include <ranges>

namespace lumeno::net {

void HttpHeaders::add(std::string name, std::string value) {
  // Duplicates are kept: `value()` yields the first field of a name and `lastValue()` the last.
  fields_.emplace_back(std::move(name), std::move(value));
}

namespace {

bool sameName(std::string_view a, std::string_view b) {
  // `ranges::equal` also requires equal lengths, so "Host" matches "host" but not "Hos".
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

std::optional<std::string> HttpHeaders::value(std::string_view name) const {
  const auto found =
      std::ranges::find_if(fields_, [&](const auto& field) { return sameName(field.first, name); });
  if (found == fields_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> HttpHeaders::lastValue(std::string_view name) const {
  const auto found = std::ranges::find_if(fields_ | std::views::reverse, [&](const auto& field) {
    return sameName(field.first, name);
  });
  if (found == fields_.rend()) return std::nullopt;
  return found->second;
}

}  // namespace lumeno::net
