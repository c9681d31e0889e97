#pragma once
// SHA-256 digests, for naming things by their content (e.g. explanation cards that were dismissed).

#include <string>
#include <string_view>

namespace lumeno::platform {

// The SHA-256 digest of the bytes of `data` as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view data);

}  // namespace lumeno::platform
