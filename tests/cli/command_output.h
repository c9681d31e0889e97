#pragma once
// Runs a `lumeno` sub-command in this process and returns what it printed on stdout. Its
// UsageError or CommandError passes through to the test.

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/arguments.h"

namespace lumeno::cli {

inline std::string commandOutput(int (*run)(Arguments&), std::vector<std::string> words) {
  // Puts std::cout back however the command ends.
  struct Redirect {
    explicit Redirect(std::ostream& to) : saved(std::cout.rdbuf(to.rdbuf())) {}
    ~Redirect() { std::cout.rdbuf(saved); }
    std::streambuf* saved;
  };
  std::ostringstream out;
  Redirect redirect(out);
  Arguments args(std::move(words));
  run(args);
  return out.str();
}

}  // namespace lumeno::cli
