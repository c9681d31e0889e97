/*
 * Keeps the upstream API key and the URL it was saved for as two lines of one file that only its
 * owner can read. readSaved opens the file without following links and refuses anything that is
 * not a plain owner-only file. It reads a bounded number of bytes, splits them into key and URL,
 * and validates the key. read drops the URL. write validates its input, writes a ".new" file with
 * mode 0600, then fsyncs it and renames it over the old one. remove unlinks the file.
 */
#include "proxy/upstream_key_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/lumeno_home.h"

namespace lumeno::proxy {

namespace {

constexpr std::string_view kDomain = "UpstreamKeyFile";

platform::Result<void> systemError(const std::string& what, const std::filesystem::path& file) {
  // errno is captured first, because building the message below could overwrite it.
  const int code = errno;
  return platform::fail(std::string(kDomain), code,
                        what + " \"" + file.string() + "\": " + std::strerror(code));
}

// Closes the descriptor however the function ends.
struct Descriptor {
  // A failed open leaves -1 here, so the destructor closes only real descriptors.
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

platform::Result<UpstreamKeyFile> UpstreamKeyFile::inHome() {
  auto home = platform::lumenoHome();
  if (!home) return std::unexpected(home.error());
  return UpstreamKeyFile(*home / kUpstreamKeyFileName);
}

platform::Result<std::optional<UpstreamKeyFile::Saved>> UpstreamKeyFile::readSaved() const {
  // With O_NOFOLLOW, a symbolic link at the path makes open fail, and that is reported as an error
  // rather than read through.
  Descriptor file{::open(file_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
  if (file.fd < 0) {
    // A missing file means no key is saved, which is not an error.
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected(systemError("cannot read the key file", file_).error());
  }
  struct stat status {};
  if (::fstat(file.fd, &status) != 0) {
    return std::unexpected(systemError("cannot read the key file", file_).error());
  }
  if (!S_ISREG(status.st_mode)) {
    return platform::fail(std::string(kDomain), 1,
                          "the key file \"" + file_.string() + "\" is not a plain file");
  }
  // Any group or other bit refuses the file: mode 0640 fails on its 040 bit, while 0600 passes.
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    return platform::fail(std::string(kDomain), 2,
                          "the key file \"" + file_.string() +
                              "\" may be read by others; save the key again, or make the file "
                              "its owner's only (chmod 600)");
  }
  // The key's line and the URL's, which is no longer than a key may be.
  std::string key(2 * kMaxUpstreamKeyBytes + 4, '\0');
  std::size_t size = 0;
  // Reads until end of file or until the buffer is full, so at most 8196 bytes are ever looked at.
  while (size < key.size()) {
    const auto got = ::read(file.fd, key.data() + size, key.size() - size);
    // A read interrupted by a signal is retried.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(systemError("cannot read the key file", file_).error());
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  key.resize(size);
  if (key.ends_with('\n')) key.pop_back();
  std::string url;
  if (const auto lineEnd = key.find('\n'); lineEnd != std::string::npos) {
    url = key.substr(lineEnd + 1);
    key.resize(lineEnd);
  }
  // An empty file, or one whose first line is empty, means no key is saved.
  if (key.empty()) return std::nullopt;
  // A key line ending in "\r" fails here, because checkKey refuses control characters.
  if (auto valid = checkKey(key); !valid) {
    return platform::fail(std::string(kDomain), 3,
                          "the key file \"" + file_.string() +
                              "\" holds no usable key: " + valid.error().description);
  }
  return Saved{std::move(key), std::move(url)};
}

platform::Result<std::optional<std::string>> UpstreamKeyFile::read() const {
  auto saved = readSaved();
  if (!saved) return std::unexpected(saved.error());
  if (!*saved) return std::nullopt;
  return std::move((*saved)->key);
}

platform::Result<void> UpstreamKeyFile::write(std::string_view key, std::string_view url) const {
  if (auto valid = checkKey(key); !valid) return valid;
  // The URL is kept to one line of at most kMaxUpstreamKeyBytes so both lines fit readSaved's
  // buffer: 4096+1+4096+1 = 8194 of 8196 bytes.
  if (url.find_first_of("\r\n") != std::string_view::npos || url.size() > kMaxUpstreamKeyBytes) {
    return platform::fail(std::string(kDomain), 7, "the key's URL must be one short line");
  }
  if (auto created = platform::createPrivateDirectories(file_.parent_path()); !created) {
    return created;
  }
  // Written beside the file and renamed over it: the mode is the owner's from the first byte on.
  std::filesystem::path temporary = file_;
  temporary += ".new";
  ::unlink(temporary.c_str());  // left by a save that was cut short
  // O_EXCL makes the open fail if anything reappeared at the temporary path, instead of writing
  // into it.
  Descriptor file{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         S_IRUSR | S_IWUSR)};
  if (file.fd < 0) return systemError("cannot write the key file", temporary);
  const std::string content = std::string(key) + "\n" + std::string(url) + "\n";
  std::size_t written = 0;
  while (written < content.size()) {
    const auto put = ::write(file.fd, content.data() + written, content.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      auto failed = systemError("cannot write the key file", temporary);
      ::unlink(temporary.c_str());
      return failed;
    }
    written += static_cast<std::size_t>(put);
  }
  // fsync comes before rename, so the name never points at a file whose bytes are not yet on disk.
  // Either failure removes the temporary file and reports the real path.
  if (::fsync(file.fd) != 0 || ::rename(temporary.c_str(), file_.c_str()) != 0) {
    auto failed = systemError("cannot write the key file", file_);
    ::unlink(temporary.c_str());
    return failed;
  }
  return {};
}

platform::Result<void> UpstreamKeyFile::remove() const {
  // A key that is already gone is not an error.
  if (::unlink(file_.c_str()) != 0 && errno != ENOENT) {
    return systemError("cannot remove the key file", file_);
  }
  return {};
}

platform::Result<void> checkKey(std::string_view key) {
  if (key.empty()) return platform::fail(std::string(kDomain), 4, "the key is empty");
  if (key.size() > kMaxUpstreamKeyBytes) {
    return platform::fail(
        std::string(kDomain), 5,
        "the key is longer than " + std::to_string(kMaxUpstreamKeyBytes) + " bytes");
  }
  for (const char c : key) {
    // Only 0x21 to 0x7e pass. Bytes of 0x80 and above fail whether char is signed (they read as
    // negative) or unsigned.
    if (c < 0x21 || c > 0x7e) {
      return platform::fail(std::string(kDomain), 6,
                            "a key is one line of printable characters without spaces");
    }
  }
  return {};
}

}  // namespace lumeno::proxy
