#pragma once
// The tone a user can ask every answer to be written in. No tone (the default) adds nothing to
// the prompt; a tone adds one sentence, "Write it in a <tone> tone.", after the instruction.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace lumeno::prompt {

enum class Tone { flirty, funny, sincere, bold, casual };

inline constexpr std::array kTones = {Tone::flirty, Tone::funny, Tone::sincere, Tone::bold,
                                      Tone::casual};

// "flirty": the word the prompt uses, the stored value and the command line's name.
std::string_view toneName(Tone tone);
// "Flirty": what the menus show.
std::string_view toneLabel(Tone tone);
// The tone named `name` in any letter case ("Flirty", "flirty"); none for anything else.
std::optional<Tone> parseTone(std::string_view name);
// "flirty, funny, sincere, bold, casual": for messages that list the choices.
std::string toneNames();

// "Write it in a flirty tone."
std::string toneSentence(Tone tone);

}  // namespace lumeno::prompt
