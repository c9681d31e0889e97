#pragma once
// The comedian whose voice the joke and reply instructions ask for, half of the time.

#include <array>
#include <string>
#include <string_view>

#include "platform/random.h"

namespace lumeno::prompt {

inline constexpr std::array<std::string_view, 10> kComedians = {
    "Jerry Seinfeld", "Dave Chappelle", "Chris Rock",  "Kevin Hart",   "John Mulaney",
    "Bill Burr",      "Jim Gaffigan",   "Trevor Noah", "Eddie Murphy", "Ricky Gervais",
};

// Draws r in [0, 10): from 5 up the fallback ". "; otherwise a second draw in [0, 10) picks the
// comedian of " Pretend that you are <name> but don't mention anything related to him. ".
std::string personaPart(platform::Random& random);

}  // namespace lumeno::prompt
