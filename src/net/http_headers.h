#pragma once
// The header fields of an HTTP request or answer, shared by the client and the server.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumeno::net {

// Header fields in arrival order; names compare case-insensitively.
class HttpHeaders {
 public:
  void add(std::string name, std::string value);
  // The first field with that name, if any.
  std::optional<std::string> value(std::string_view name) const;
  // The last field with that name, if any: the one a proxy in front appended.
  std::optional<std::string> lastValue(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

}  // namespace lumeno::net
