#pragma once
// JSON written as dump(-1, ' ', false, replace) writes it, byte for byte, but with strings copied
// in runs: a frame or a console line may carry a megabyte of text on every key press.

#include <nlohmann/json.hpp>
#include <string>

namespace lumeno::platform {

// The compact form of `value`; ill-formed UTF-8 in a string becomes U+FFFD, as with the replace
// error handler.
std::string compactJson(const nlohmann::json& value);

}  // namespace lumeno::platform
