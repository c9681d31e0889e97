#pragma once
// The prompt a generation sends: examples for the current page's kind, the kind's instruction
// with the output-language clause in its placeholder and the user's voice after it (About me,
// then the tone; nothing without them), then every page's prompt fragment and input from the
// root to the chosen leaf.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/conditional_page_data.h"
#include "platform/random.h"
#include "prompt/about_me.h"
#include "prompt/tone.h"

namespace lumeno::prompt {

// "" for "English" (exactly) and ""; otherwise asks for the answer in `language`.
std::string languageClause(std::string_view language);

// How the user wants to sound. The default adds nothing: the prompt is byte for byte the one
// without it.
struct Voice {
  std::optional<Tone> tone{};
  AboutMe aboutMe{};
};

// Appends `sentence` to an instruction: after one blank unless the instruction ends with a blank
// (or is empty), and followed by one blank, as the templates' own sentences are. "" adds nothing.
void appendInstructionSentence(std::string& instruction, std::string_view sentence);

// Never fails: an empty stack gives the compliment instruction alone. Examples come from
// GlobalData::shared(); every draw comes from `random`, and `voice` draws nothing, so one seed
// gives the same prompt with and without it but for its sentences. Writes
// "[chat] prompt = <prompt>" to the console.
std::string buildPrompt(std::span<const catalogue::ConditionalPageData> pageStack,
                        std::string_view selectedLanguage, platform::Random& random,
                        const Voice& voice = {});

}  // namespace lumeno::prompt
