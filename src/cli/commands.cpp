#include "cli/command.h"

namespace lumeno::cli {

// Defined in the <name>_command.cpp files.
int runHelpCommand(Arguments& args);

const std::vector<Command>& commands() {
  static const std::vector<Command> all = {
      {"help", "help", "lists the commands", runHelpCommand},
  };
  return all;
}

}  // namespace lumeno::cli
