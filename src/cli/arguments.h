#pragma once
// A command's words after its name: flags and options are taken out by name, the rest is
// positional. Anything left over that looks like an option is a usage error.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumeno::cli {

// Bad words on the command line: reported with the command's usage, exit code 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Anything else that makes the command fail: one sentence on stderr, exit code 1.
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Arguments {
 public:
  explicit Arguments(std::vector<std::string> words) : words_(std::move(words)) {}

  // Removes `--name` and says whether it was there.
  bool takeFlag(std::string_view name);
  // Removes `--name VALUE` or `--name=VALUE`; a missing value is a UsageError.
  std::optional<std::string> takeValue(std::string_view name);
  // Like takeValue, for a whole number in [min, max].
  std::optional<long long> takeInteger(std::string_view name, long long min, long long max);
  // The remaining words; an unknown `--option` among them is a UsageError. A lone `--` ends
  // the options, so a positional value may start with a dash.
  std::vector<std::string> positional() const;

 private:
  std::vector<std::string> words_;
};

}  // namespace lumeno::cli
