#pragma once
// JSON from untrusted request bodies: a parse that refuses nesting beyond a depth before building
// it, so that no body costs more than a small multiple of its own size.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace lumeno::platform {

// Plenty for any request this system takes; a body of "[[[[..." deeper than this is refused.
inline constexpr int kMaxJsonDepth = 64;

// The document in `text`, or none when it is not valid JSON or nests deeper than `maxDepth`;
// then `why`, when given, says which.
std::optional<nlohmann::json> parseBoundedJson(std::string_view text, int maxDepth = kMaxJsonDepth,
                                               std::string* why = nullptr);

}  // namespace lumeno::platform
