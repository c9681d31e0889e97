/*
 * Reads a whole file with a byte bound. A directory is refused, and a regular file whose stated
 * size is over the bound is refused before any read. Otherwise the file is read in chunks until
 * end of file. Reading stops once one byte past the bound has arrived, so devices and pipes with
 * no size are bounded too.
 */
#include "platform/file_contents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace lumeno::platform {

namespace {

std::unexpected<Error> fileError(FileError code, const std::filesystem::path& path,
                                 std::string_view what) {
  std::string description = "\"";
  description += path.string();
  description += "\" ";
  description += what;
  // The code goes through int into the error's 64-bit code field.
  return fail(std::string(kFileErrorDomain), static_cast<int>(code), std::move(description));
}

// Closes the descriptor however the read ends.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// "20 MiB", "512 KiB" or "100 bytes": a limit as people read it.
std::string describeByteCount(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024;
  constexpr std::size_t kMiB = 1024 * kKiB;
  // 20971520 gives "20 MiB"; 1536 is not a whole number of KiB, so it gives "1536 bytes".
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace

Result<std::string> readFileContents(const std::filesystem::path& path, std::size_t maxBytes) {
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) {
    // This covers open itself refusing a directory; a directory that opens is caught by the fstat
    // check below.
    if (errno == EISDIR) return fileError(FileError::isDirectory, path, "is a directory");
    return fileError(FileError::unreadable, path,
                     std::string("cannot be read: ") + std::strerror(errno));
  }
  struct stat status {};
  if (::fstat(file.fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    return fileError(FileError::isDirectory, path, "is a directory");
  }
  const auto tooLarge = [&] {
    return fileError(FileError::tooLarge, path, "is larger than " + describeByteCount(maxBytes));
  };
  // A regular file says its size up front; devices and pipes are read to find out.
  if (S_ISREG(status.st_mode) && static_cast<std::uintmax_t>(status.st_size) > maxBytes) {
    return tooLarge();
  }

  std::string bytes;
  constexpr std::size_t kChunk = 64 * 1024;
  // Each read asks for at most maxBytes + 1 - size bytes, so the total never passes maxBytes + 1.
  // Example: with maxBytes 100, the first read asks for 101; if all 101 arrive, the loop ends and
  // the file is too large.
  while (bytes.size() <= maxBytes) {
    const std::size_t wanted = std::min(kChunk, maxBytes + 1 - bytes.size());
    const std::size_t start = bytes.size();
    bytes.resize(start + wanted);
    const ssize_t got = ::read(file.fd, bytes.data() + start, wanted);
    // An interrupted read gives back the space it reserved and is tried again.
    if (got < 0 && errno == EINTR) {
      bytes.resize(start);
      continue;
    }
    if (got < 0) {
      return fileError(FileError::unreadable, path,
                       std::string("cannot be read: ") + std::strerror(errno));
    }
    bytes.resize(start + static_cast<std::size_t>(got));
    // End of file while still within the bound: the bytes read so far are the whole file.
    if (got == 0) return bytes;
  }
  return tooLarge();
}

}  // namespace lumeno::platform
