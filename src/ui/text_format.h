#pragma once
// Small text helpers of the renderers.

#include <initializer_list>
#include <string>
#include <string_view>

namespace lumeno::ui {

// Shortest text that reads back as the same double: 8 -> "8", 0.33 -> "0.33", inf -> "infinity".
std::string numberText(double value);

// The pieces joined, in one allocation.
std::string concat(std::initializer_list<std::string_view> pieces);

}  // namespace lumeno::ui
