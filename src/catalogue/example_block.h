#pragma once
// The block of example messages that opens a prompt.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/random.h"

namespace lumeno::catalogue {

inline constexpr std::string_view kExampleHeader =
    "Below are some good examples of humor in online dating conversation, just take these "
    "examples into account when coming up with result:\n";

// min(count, rows.size()) distinct rows drawn uniformly from a shrinking pool, in draw order, each
// in double quotes, joined by ",\n", after kExampleHeader and followed by "\n\n". "" when nothing
// is drawn.
std::string exampleBlock(std::span<const std::string> rows, std::size_t count,
                         platform::Random& random);

}  // namespace lumeno::catalogue
