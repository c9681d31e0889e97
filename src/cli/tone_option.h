#pragma once
// `--tone NAME` of `lumeno prompt` and `lumeno run`: a tone's name in any letter case, or "none"
// for no tone whatever the containing app's "Default tone" says.

#include <optional>
#include <string>

#include "prompt/tone.h"

namespace lumeno::cli {

// Absent: the option was not given. Present and empty: "none". A UsageError for any other word.
std::optional<std::optional<prompt::Tone>> parseToneOption(const std::optional<std::string>& word);

}  // namespace lumeno::cli
