/*
 * Builds the prompt that a journey would send and prints it. --path is resolved to a page stack
 * that must end on a leaf, and --input is placed on that leaf. The stack then goes to buildPrompt
 * with the shared settings' language, default tone and About me, unless --language or --tone
 * override them.
 */
#include <iostream>
#include <limits>

#include "catalogue/conversation_opener_type.h"
#include "cli/command.h"
#include "cli/page_path.h"
#include "cli/shared_settings_access.h"
#include "cli/tone_option.h"
#include "platform/random.h"
#include "prompt/prompt_builder.h"

namespace lumeno::cli {

namespace {

// Puts the user's material where the menu would: typed text or a transcript on pages that take
// input, the host field's text on Improve pages.
void setInput(catalogue::ConditionalPageData& leaf, const std::optional<std::string>& input,
              std::string_view path) {
  const bool isImprove = leaf.type == catalogue::ConversationOpenerType::improve;
  if (input) {
    // An Improve leaf accepts --input even when takesInput is false, because there the input
    // stands for the host field's text. An Improve leaf without --input is also allowed.
    if (!leaf.takesInput() && !isImprove) {
      throw UsageError("\"" + std::string(path) + "\" takes no input; leave out --input.");
    }
    leaf.input = *input;
  } else if (leaf.takesInput()) {
    throw UsageError("\"" + std::string(path) + "\" needs --input (typed text or a transcript).");
  }
}

}  // namespace

int runPromptCommand(Arguments& args) {
  if (args.takeFlag("--verbose")) showConsoleOnStderr();
  const auto path = args.takeValue("--path");
  const auto input = args.takeValue("--input");
  const auto language = args.takeValue("--language");
  const auto tone = parseToneOption(args.takeValue("--tone"));
  // --seed is limited to 0 through the largest long long, so its cast to uint64 below never wraps.
  const auto seed = args.takeInteger("--seed", 0, std::numeric_limits<long long>::max());
  if (!args.positional().empty()) throw UsageError("prompt takes no positional arguments.");
  if (!path) throw UsageError("--path is required.");

  auto stack = resolvePagePath(*path);
  if (stack.back().isNode()) {
    throw UsageError("\"" + *path + "\" is a menu; choose one of: " +
                     quotedList(pageNames(catalogue::visibleChildren(stack.back()))) + ".");
  }
  setInput(stack.back(), input, *path);

  platform::SeededRandom seeded(static_cast<std::uint64_t>(seed.value_or(0)));
  // With --seed the random choices come from a seeded generator, so a given seed gives a
  // repeatable sequence. Without it, the process-wide generator is used.
  auto& random = seed ? static_cast<platform::Random&>(seeded) : platform::processRandom();
  // As the keyboard would send it: the containing app's language, About me and default tone.
  const auto settings = openSharedSettings();
  const prompt::Voice voice{.tone = tone ? *tone : settings.defaultTone(),
                            .aboutMe = settings.aboutMe()};
  const auto prompt =
      prompt::buildPrompt(stack, language ? *language : settings.selectedLanguage(), random, voice);
  std::cout << prompt;
  // A newline is added only when the prompt does not already end with one.
  if (!prompt.ends_with('\n')) std::cout << '\n';
  return 0;
}

}  // namespace lumeno::cli
