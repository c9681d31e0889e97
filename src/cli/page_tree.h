#pragma once
// A feature's pages as an indented outline, one page a line, named as journeys name them.

#include <string>

#include "catalogue/feature.h"

namespace lumeno::cli {

// "Openers (compliment)", then each page indented two blanks per level, e.g.
// "    Use her name in a poem (makePoem): typed text". Leaves say what input they take: "typed
// text", "screenshot", "typed text or screenshot", "host text" (Improve) or "no input".
std::string pageTree(const catalogue::Feature& feature);

}  // namespace lumeno::cli
