/*
 * Maps each Tone to its lowercase prompt word and its menu label through one table indexed by the
 * enum's value. Parsing and listing tones both go through that table.
 */
#include "prompt/tone.h"

#include <algorithm>
#include <cctype>

namespace lumeno::prompt {

namespace {

struct ToneNames {
  std::string_view name;
  std::string_view label;
};

// Indexed by the tone's value.
constexpr std::array<ToneNames, kTones.size()> kNames = {{
    {"flirty", "Flirty"},
    {"funny", "Funny"},
    {"sincere", "Sincere"},
    {"bold", "Bold"},
    {"casual", "Casual"},
}};

}  // namespace

// The cast indexes kNames directly, so the table's rows must stay in the enum's order.
std::string_view toneName(Tone tone) {
  return kNames[static_cast<std::size_t>(tone)].name;
}

std::string_view toneLabel(Tone tone) {
  return kNames[static_cast<std::size_t>(tone)].label;
}

std::optional<Tone> parseTone(std::string_view name) {
  for (const Tone tone : kTones) {
    const std::string_view candidate = toneName(tone);
    // Only the given name is lowercased, since the stored words are already lowercase.
    // ranges::equal also requires equal lengths, so "flirt" and "flirtyy" both fail.
    if (std::ranges::equal(name, candidate, [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
      return tone;
    }
  }
  return std::nullopt;
}

std::string toneNames() {
  std::string names;
  for (const Tone tone : kTones) {
    if (!names.empty()) names += ", ";
    names += toneName(tone);
  }
  return names;
}

std::string toneSentence(Tone tone) {
  return "Write it in a " + std::string(toneName(tone)) + " tone.";
}

}  // namespace lumeno::prompt
