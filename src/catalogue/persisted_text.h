#pragma once
// A text setting kept in the process's standard settings store under a fixed key. Each access
// opens the store, so the value is never stale and nothing is opened until someone asks.

#include <string>
#include <string_view>

#include "platform/error.h"

namespace lumeno::catalogue {

class PersistedText {
 public:
  explicit PersistedText(std::string key) : key_(std::move(key)) {}

  const std::string& key() const { return key_; }
  // The stored text, or "" when the key is absent or the store cannot be read.
  std::string value() const;
  platform::Result<void> set(std::string_view value) const;

 private:
  std::string key_;
};

}  // namespace lumeno::catalogue
