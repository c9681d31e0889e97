#pragma once
// Where an installed `lumeno` finds the files it ships with (the browser page, the sample
// screenshots): <prefix>/share/lumeno beside <prefix>/bin/lumeno, whatever the prefix (/usr from
// the Debian package, /usr/local from `cmake --install`). A binary run from its build folder has
// none and uses the source tree instead.

#include <filesystem>
#include <optional>

namespace lumeno::platform {

// <prefix>/share/lumeno/<relative> when this program is installed and that path exists.
std::optional<std::filesystem::path> installedData(const std::filesystem::path& relative);

}  // namespace lumeno::platform
