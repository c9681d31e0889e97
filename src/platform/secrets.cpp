#include "platform/secrets.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace lumeno::platform {

namespace {

// A key saved, replaced, and another from the environment: a handful, never a growing list.
constexpr std::size_t kMaxSecrets = 8;

struct Registry {
  std::mutex mutex;
  std::deque<std::string> secrets;
};

Registry& registry() {
  static Registry shared;
  return shared;
}

}  // namespace

void addSecret(std::string_view secret) {
  if (secret.size() < kMinSecretBytes) return;
  auto& shared = registry();
  std::lock_guard lock(shared.mutex);
  if (std::ranges::find(shared.secrets, secret) != shared.secrets.end()) return;
  if (shared.secrets.size() == kMaxSecrets) shared.secrets.pop_front();
  shared.secrets.emplace_back(secret);
}

std::string maskSecrets(std::string text) {
  auto& shared = registry();
  std::lock_guard lock(shared.mutex);
  for (const auto& secret : shared.secrets) {
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
      text.replace(at, secret.size(), "••••");
    }
  }
  return text;
}

}  // namespace lumeno::platform
