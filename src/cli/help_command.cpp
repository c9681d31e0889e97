#include <iostream>

#include "cli/command.h"

namespace lumeno::cli {

int runHelpCommand(Arguments& args) {
  if (!args.positional().empty()) throw UsageError("help takes no arguments.");
  std::cout << "usage: lumeno COMMAND [ARGS]\n\n";
  for (const auto& command : commands()) {
    std::cout << "  lumeno " << command.usage << "\n      " << command.summary << "\n";
  }
  return 0;
}

}  // namespace lumeno::cli
