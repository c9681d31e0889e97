#pragma once
// The upstream's API key, kept apart from the shared settings in a file that only its owner can
// read: "<LUMENO_HOME>/upstream-key", created with mode 0600 (never widened afterwards) and
// replaced whole on every save, so a reader sees the old key or the new one, never a mix. The file
// holds the key and, on the next line, the URL it was saved for: the key goes to that URL only,
// whatever is written into the settings later.
//
// The key is never part of an error message, and no part of it is ever shown: where a saved key
// is listed it is platform::kMaskedSecret.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace lumeno::proxy {

inline constexpr std::string_view kUpstreamKeyFileName = "upstream-key";
// Longer keys are refused: no service hands out keys of several kilobytes.
inline constexpr std::size_t kMaxUpstreamKeyBytes = 4096;

class UpstreamKeyFile {
 public:
  // The file in the data directory (LUMENO_HOME).
  static platform::Result<UpstreamKeyFile> inHome();
  explicit UpstreamKeyFile(std::filesystem::path file) : file_(std::move(file)) {}

  const std::filesystem::path& file() const { return file_; }

  struct Saved {
    std::string key;
    std::string url;  // the URL it was saved for; empty in a file written before keys had one
  };
  // None when no key is saved. Refuses a file that others may read or that is not a plain file.
  platform::Result<std::optional<Saved>> readSaved() const;
  // The key alone, whatever it was saved for.
  platform::Result<std::optional<std::string>> read() const;
  // Refuses a key that checkKey refuses, or a URL of more than one line; creates the directory
  // (its owner's only) when needed.
  platform::Result<void> write(std::string_view key, std::string_view url = {}) const;
  // No error when there was no key.
  platform::Result<void> remove() const;

 private:
  std::filesystem::path file_;
};

// A key is one line of printable ASCII without spaces (it goes into an HTTP header), at most
// kMaxUpstreamKeyBytes long. The error does not quote it.
platform::Result<void> checkKey(std::string_view key);

}  // namespace lumeno::proxy
