#include <iostream>

#include "cli/command.h"

namespace lumeno::cli {

int runPagesCommand(Arguments& args);
int runPromptCommand(Arguments& args);

// What `make run` shows: every feature's pages and the prompt one journey would send.
int runDemoCommand(Arguments& args) {
  if (!args.positional().empty()) throw UsageError("demo takes no arguments.");

  Arguments pages({});
  runPagesCommand(pages);

  const std::string path = "Openers/Craft a poem/Use her name in a poem";
  const std::string input = "Anna";
  std::cout << "\nThe prompt for \"" << path << "\" with the input \"" << input << "\":\n\n";
  Arguments prompt({"--path", path, "--input", input});
  return runPromptCommand(prompt);
}

}  // namespace lumeno::cli
