/*
 * Sends each line of the shared console to standard error, followed by a newline.
 */
#include <iostream>

#include "cli/command.h"
#include "platform/console.h"

namespace lumeno::cli {

void showConsoleOnStderr() {
  platform::Console::shared().setSink([](const std::string& line) { std::cerr << line << "\n"; });
}

}  // namespace lumeno::cli
