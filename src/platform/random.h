#pragma once
// Uniform random integers for everything that draws: examples, personas, identifiers.
// Callers take a `Random&` so tests can fix every draw with a scripted or seeded source.

#include <cstdint>
#include <random>
#include <string>

namespace lumeno::platform {

class Random {
 public:
  virtual ~Random() = default;
  // A uniform integer in [0, n). n == 0 yields 0.
  virtual std::uint64_t uniform(std::uint64_t n) = 0;
};

// Deterministic for a given seed; draws without modulo bias.
class SeededRandom final : public Random {
 public:
  explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}
  std::uint64_t uniform(std::uint64_t n) override;

 private:
  std::mt19937_64 engine_;
};

// The process's source: the kernel's CSPRNG (getrandom), so that no number of identifiers seen
// predicts the next one; safe from any thread.
Random& processRandom();

// A random (version 4) UUID in upper-case canonical form, e.g. "1B4E28BA-2FA1-11D2-883F-0016D3CCA427".
std::string randomUuid(Random& random = processRandom());

}  // namespace lumeno::platform
