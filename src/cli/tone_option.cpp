/*
 * Turns the --tone word into a tone, an explicit no-tone, or nothing when the option is absent.
 */
#include "cli/tone_option.h"

#include "cli/arguments.h"

namespace lumeno::cli {

std::optional<std::optional<prompt::Tone>> parseToneOption(const std::optional<std::string>& word) {
  if (!word) return std::nullopt;
  // This is checked before parseTone, so "none" never reaches it.
  if (*word == "none") return std::optional<prompt::Tone>();
  if (auto tone = prompt::parseTone(*word)) return tone;
  throw UsageError("unknown tone \"" + *word + "\"; choose one of: " + prompt::toneNames() +
                   ", none.");
}

}  // namespace lumeno::cli
