#pragma once
// Where Lumeno keeps its data (settings suites, photo library): $LUMENO_HOME when it is set and
// not empty, otherwise ~/.local/share/lumeno.

#include <filesystem>

#include "platform/error.h"

namespace lumeno::platform {

// Fails only when neither LUMENO_HOME nor HOME is set. The directory may not exist yet.
Result<std::filesystem::path> lumenoHome();

// Creates `directory` and its missing parents with mode 0700 whatever the umask: another user
// must not be able to swap the settings that decide where the saved key goes. Folders that exist
// already are left as they are.
Result<void> createPrivateDirectories(const std::filesystem::path& directory);

// Whether users other than the owner may create, rename or delete files in `directory` (a group
// or world write bit without the sticky bit). False for a directory that does not exist.
bool isWritableByOthers(const std::filesystem::path& directory);

}  // namespace lumeno::platform
