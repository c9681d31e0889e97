#pragma once
// One `lumeno` sub-command. Each lives in its own <name>_command.cpp and is listed in commands.cpp.

#include <string>
#include <vector>

#include "cli/arguments.h"

namespace lumeno::cli {

struct Command {
  std::string name;
  std::string usage;    // e.g. "pages [FEATURE]"
  std::string summary;  // one line for `lumeno help`
  // Returns the exit code; throws UsageError (exit 2) or CommandError (exit 1).
  int (*run)(Arguments& args);
  std::string details{};  // more lines for the command's own --help; empty: none
};

const std::vector<Command>& commands();

// What `lumeno COMMAND --help` prints: the usage, the summary and the details.
std::string commandHelp(const Command& command);

// Sends console lines to stderr for the rest of the process (--verbose).
void showConsoleOnStderr();

}  // namespace lumeno::cli
