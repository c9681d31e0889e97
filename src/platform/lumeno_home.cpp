#include "platform/lumeno_home.h"

#include <cstdlib>
#include <string_view>

namespace lumeno::platform {

Result<std::filesystem::path> lumenoHome() {
  if (const char* home = std::getenv("LUMENO_HOME"); home && *home) return home;
  if (const char* user = std::getenv("HOME"); user && *user) {
    return std::filesystem::path(user) / ".local" / "share" / "lumeno";
  }
  return fail("environment", 1,
              "Neither LUMENO_HOME nor HOME is set, so there is no data directory.");
}

}  // namespace lumeno::platform
