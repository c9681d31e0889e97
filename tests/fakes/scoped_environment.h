/*
 * Remembers each variable's value from before its first set() and, on destruction, restores that
 * value, or unsets the variable if it was absent.
 */
#pragma once
// Sets (or clears) environment variables for one test and puts the old values back.

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace lumeno::testing {

class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  void set(const std::string& name, std::optional<std::string> value) {
    // Later calls for the same name keep the first saved value, so the destructor undoes every
    // change, not just the last one.
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    assign(name, value);
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) assign(name, value);
  }

 private:
  static void assign(const std::string& name, const std::optional<std::string>& value) {
    // An empty optional means the variable is unset, not set to an empty string.
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }

  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace lumeno::testing
