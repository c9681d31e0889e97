#pragma once
// Reading a whole input file with a bound, for commands that take a file name from the user.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace lumeno::platform {

// The error domain of readFileContents; codes below.
inline constexpr std::string_view kFileErrorDomain = "file";
enum class FileError : int { unreadable = 1, isDirectory = 2, tooLarge = 3 };

// The bytes of the file at `path`, at most `maxBytes` of them. Reads no more than maxBytes + 1
// bytes, so an endless device such as /dev/zero is refused as too large instead of filling
// memory. A directory, a missing or unreadable file and a longer file are errors whose
// description is one sentence fragment naming the file, e.g. "\"x\" is a directory".
Result<std::string> readFileContents(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace lumeno::platform
