/*
 * Finds the running binary through /proc/self/exe and looks for shipped files in share/lumeno one
 * level above its folder.
 */
#include "platform/installed_data.h"

#include <system_error>

namespace lumeno::platform {

std::optional<std::filesystem::path> installedData(const std::filesystem::path& relative) {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  // /usr/bin/lumeno gives /usr/share/lumeno/<relative>.
  const auto path = program.parent_path().parent_path() / "share" / "lumeno" / relative;
  if (!std::filesystem::exists(path, error)) return std::nullopt;
  return path;
}

}  // namespace lumeno::platform
