/*
 * Prints the usage, summary and details of the one command named, or, with no name, the usage and
 * summary of every registered command. More than one name, or a name that matches no command, is a
 * UsageError.
 */
#include <iostream>

#include "cli/command.h"

namespace lumeno::cli {

std::string commandHelp(const Command& command) {
  // main prints the same text for "COMMAND --help". details is appended as it is, with no newline
  // added after it.
  return "usage: lumeno " + command.usage + "\n" + command.summary + "\n" + command.details;
}

int runHelpCommand(Arguments& args) {
  const auto words = args.positional();
  if (words.size() > 1) throw UsageError("help takes at most one command name.");
  if (words.size() == 1) {
    for (const auto& command : commands()) {
      if (command.name != words.front()) continue;
      std::cout << commandHelp(command);
      return 0;
    }
    throw UsageError("there is no command \"" + words.front() + "\".");
  }
  std::cout << "usage: lumeno COMMAND [ARGS]   (lumeno COMMAND --help: that command's usage)\n\n";
  for (const auto& command : commands()) {
    std::cout << "  lumeno " << command.usage << "\n      " << command.summary << "\n";
  }
  return 0;
}

}  // namespace lumeno::cli
