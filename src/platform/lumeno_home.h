#pragma once
// Where Lumeno keeps its data (settings suites, photo library): $LUMENO_HOME when it is set and
// not empty, otherwise ~/.local/share/lumeno.

#include <filesystem>

#include "platform/error.h"

namespace lumeno::platform {

// Fails only when neither LUMENO_HOME nor HOME is set. The directory may not exist yet.
Result<std::filesystem::path> lumenoHome();

}  // namespace lumeno::platform
