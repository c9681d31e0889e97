#include "platform/random.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace lumeno::platform {

namespace {

// Rejects the top sliver of the 64-bit range that would favour low values.
template <class Next>
std::uint64_t unbiased(Next next, std::uint64_t n) {
  if (n == 0) return 0;
  const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() -
                              std::numeric_limits<std::uint64_t>::max() % n;
  std::uint64_t value;
  do {
    value = next();
  } while (value >= limit);
  return value % n;
}

// Every draw comes from the kernel's CSPRNG: identifiers handed to one client must not let it
// work out those of another, as a generator whose outputs reveal its state would.
class ProcessRandom final : public Random {
 public:
  std::uint64_t uniform(std::uint64_t n) override { return unbiased(next, n); }

 private:
  static std::uint64_t next() {
    std::uint64_t value = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    std::size_t filled = 0;
    while (filled < sizeof value) {
      const ssize_t got = getrandom(bytes + filled, sizeof value - filled, 0);
      if (got > 0) {
        filled += static_cast<std::size_t>(got);
      } else if (errno != EINTR) {
        std::abort();  // no secure source: better no identifier than a guessable one
      }
    }
    return value;
  }
};

}  // namespace

std::uint64_t SeededRandom::uniform(std::uint64_t n) {
  return unbiased([this] { return engine_(); }, n);
}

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
