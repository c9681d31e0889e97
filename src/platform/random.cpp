#include "platform/random.h"

#include <array>
#include <cstdio>
#include <limits>

namespace lumeno::platform {

namespace {

// Rejects the top sliver of the 64-bit range that would favour low values.
std::uint64_t unbiased(std::mt19937_64& engine, std::uint64_t n) {
  if (n == 0) return 0;
  const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() -
                              std::numeric_limits<std::uint64_t>::max() % n;
  std::uint64_t value;
  do {
    value = engine();
  } while (value >= limit);
  return value % n;
}

class ProcessRandom final : public Random {
 public:
  ProcessRandom() : engine_(std::random_device{}()) {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    engine_.seed(seed);
  }
  std::uint64_t uniform(std::uint64_t n) override {
    std::lock_guard lock(mutex_);
    return unbiased(engine_, n);
  }

 private:
  std::mutex mutex_;
  std::mt19937_64 engine_;
};

}  // namespace

std::uint64_t SeededRandom::uniform(std::uint64_t n) { return unbiased(engine_, n); }

Random& processRandom() {
  static ProcessRandom random;
  return random;
}

std::string randomUuid(Random& random) {
  std::array<unsigned, 16> bytes{};
  for (auto& byte : bytes) byte = static_cast<unsigned>(random.uniform(256));
  bytes[6] = (bytes[6] & 0x0Fu) | 0x40u;  // version 4
  bytes[8] = (bytes[8] & 0x3Fu) | 0x80u;  // RFC 4122 variant
  char text[37];
  std::snprintf(text, sizeof text,
                "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

}  // namespace lumeno::platform
