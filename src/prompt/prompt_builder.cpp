/*
 * Assembles the text sent for one generation: examples and the instruction for the leaf page's
 * kind, the user's voice sentences, then every page's fragment and input. All randomness comes
 * from the one Random, drawn in this order: examples, count, persona.
 */
#include "prompt/prompt_builder.h"

#include "catalogue/global_data.h"
#include "platform/console.h"
#include "prompt/instruction_template.h"

namespace lumeno::prompt {

namespace {

// The examples sent with every request.
constexpr std::size_t kExampleCount = 5;

}  // namespace

std::string languageClause(std::string_view language) {
  if (language.empty() || language == "English") return "";
  return "(i need it in " + std::string(language) +
         " language, don't give me translation into English)";
}

// Example: "Be brief." plus "Write it in a bold tone." gives "Be brief. Write it in a bold tone.
// ".
void appendInstructionSentence(std::string& instruction, std::string_view sentence) {
  if (sentence.empty()) return;
  if (!instruction.empty() && instruction.back() != ' ') instruction += ' ';
  instruction += sentence;
  instruction += ' ';
}

std::string buildPrompt(std::span<const catalogue::ConditionalPageData> pageStack,
                        std::string_view selectedLanguage, platform::Random& random,
                        const Voice& voice) {
  // The last page of the stack decides the kind. Its type may itself be empty, which is handled
  // like an empty stack.
  const auto kind = pageStack.empty() ? std::nullopt : pageStack.back().type;

  std::string prompt;
  if (kind) prompt = catalogue::GlobalData::shared().exampleBlock(*kind, kExampleCount, random);

  // The clause goes into the template's own placeholder only, so an example that happens to
  // contain the placeholder text reaches the model unchanged.
  const auto instructionKind = kind.value_or(catalogue::ConversationOpenerType::compliment);
  auto instruction = instructionTemplate(instructionKind, random);
  if (const auto at = instruction.find(kPlaceholder); at != std::string::npos) {
    instruction.replace(at, kPlaceholder.size(), languageClause(selectedLanguage));
  }
  // Uses instructionKind, so a stack without a kind gets the About me sentence that a compliment
  // would get.
  appendInstructionSentence(instruction, aboutMeSentence(voice.aboutMe, instructionKind));
  if (voice.tone) appendInstructionSentence(instruction, toneSentence(*voice.tone));
  prompt += instruction;

  for (const auto& page : pageStack) {
    if (page.prompt) prompt += *page.prompt;
    // An empty input adds nothing, not even the line break.
    if (page.input && !page.input->empty()) {
      prompt += *page.input;
      prompt += '\n';
    }
  }

  platform::consoleLog("[chat] prompt = " + prompt);
  return prompt;
}

}  // namespace lumeno::prompt
