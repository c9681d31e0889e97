/*
 * Picks the data directory from the environment, creates directory chains with owner-only
 * permissions, and tells whether a directory lets others change its entries.
 */
#include "platform/lumeno_home.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace lumeno::platform {

Result<std::filesystem::path> lumenoHome() {
  // An empty LUMENO_HOME counts as unset and falls through to HOME.
  if (const char* home = std::getenv("LUMENO_HOME"); home && *home) return home;
  if (const char* user = std::getenv("HOME"); user && *user) {
    return std::filesystem::path(user) / ".local" / "share" / "lumeno";
  }
  return fail("environment", 1,
              "Neither LUMENO_HOME nor HOME is set, so there is no data directory.");
}

Result<void> createPrivateDirectories(const std::filesystem::path& directory) {
  std::filesystem::path partial;
  // Builds the path one component at a time: /a/b tries "/", then "/a", then "/a/b", each made
  // with 0700 when missing.
  for (const auto& part : directory) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) == 0) {
      ::chmod(partial.c_str(), 0700);  // a umask cannot widen it, but makes it no narrower either
      continue;
    }
    const int code = errno;
    std::error_code ignored;
    // EEXIST on something that is not a directory, such as a plain file in the way, still fails.
    if (code == EEXIST && std::filesystem::is_directory(partial, ignored)) continue;
    return fail("directory", code,
                "cannot create " + partial.string() + ": " + std::strerror(code));
  }
  return {};
}

bool isWritableByOthers(const std::filesystem::path& directory) {
  struct stat status {};
  if (::stat(directory.c_str(), &status) != 0) return false;
  // With the sticky bit only an entry's owner may rename or delete it, so a shared /tmp counts as
  // not writable by others.
  return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0;
}

}  // namespace lumeno::platform
