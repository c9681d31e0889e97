/*
 * Opens the shared settings suite for the commands, turning a failure to open it into a
 * CommandError that carries the underlying description.
 */
#include "cli/shared_settings_access.h"

#include "cli/arguments.h"

namespace lumeno::cli {

keyboard::SharedSettings openSharedSettings() {
  auto settings = keyboard::SharedSettings::open();
  if (!settings) {
    throw CommandError("Cannot open the shared settings: " + settings.error().description);
  }
  return *std::move(settings);
}

}  // namespace lumeno::cli
