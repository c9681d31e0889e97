#pragma once
// The settings store's byte form of a list of texts: "<byte length>:<bytes>" per item, one after
// the other, so any bytes (invalid UTF-8, NUL, ':' or digits) survive unchanged.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumeno::platform {

std::string encodeTextList(const std::vector<std::string>& items);

// Absent when `data` is not such a list: a length without its ':', a length that is not decimal
// digits or does not fit, or an item that runs past the end. An empty `data` is the empty list.
std::optional<std::vector<std::string>> decodeTextList(std::string_view data);

}  // namespace lumeno::platform
