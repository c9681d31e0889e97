#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/masked_output.h"

namespace lumeno::cli {

namespace {

int run(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty()) words.push_back("help");
  // "lumeno --help" and "lumeno -h" ask for the list of commands, as "lumeno help" does.
  if (words.front() == "--help" || words.front() == "-h") words.front() = "help";
  const std::string name = words.front();
  words.erase(words.begin());

  for (const auto& command : commands()) {
    if (command.name != name) continue;
    // "--help" (or "-h") before any "--" answers with the command's usage, whatever else is given.
    for (const auto& word : words) {
      if (word == "--") break;
      if (word == "--help" || word == "-h") {
        std::cout << commandHelp(command);
        return 0;
      }
    }
    Arguments args(words);
    try {
      return command.run(args);
    } catch (const UsageError& e) {
      std::cerr << "lumeno " << name << ": " << e.what() << "\nusage: lumeno " << command.usage
                << "\n";
      return 2;
    } catch (const CommandError& e) {
      std::cerr << "lumeno " << name << ": " << e.what() << "\n";
      return 1;
    }
  }
  std::cerr << "lumeno: unknown command \"" << name << "\". Try \"lumeno help\".\n";
  return 2;
}

}  // namespace
}  // namespace lumeno::cli

int main(int argc, char** argv) {
  const lumeno::cli::MaskedOutput masked;
  try {
    return lumeno::cli::run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "lumeno: " << e.what() << "\n";
    return 1;
  }
}
