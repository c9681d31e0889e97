#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/defaults_store.h"

namespace {

using lumeno::platform::DefaultsStore;

DefaultsStore benchStore() {
  const auto dir = std::filesystem::temp_directory_path() / "lumeno-defaults-bench";
  std::filesystem::remove_all(dir);
  return *DefaultsStore::openIn(dir, DefaultsStore::kSharedSuite);
}

// What the menu does on every build: read the output language.
void BM_DefaultsReadText(benchmark::State& state) {
  auto store = benchStore();
  (void)store.setText("selectedLanguage", "French");
  for (auto _ : state) benchmark::DoNotOptimize(store.text("selectedLanguage"));
}
BENCHMARK(BM_DefaultsReadText);

// What the explanation card does each time it is shown: bump a counter.
void BM_DefaultsWriteInteger(benchmark::State& state) {
  auto store = benchStore();
  std::int64_t count = 0;
  for (auto _ : state) benchmark::DoNotOptimize(store.setInteger("digest_count", ++count));
}
BENCHMARK(BM_DefaultsWriteInteger);

void BM_DefaultsOpen(benchmark::State& state) {
  benchStore();
  const auto dir = std::filesystem::temp_directory_path() / "lumeno-defaults-bench";
  for (auto _ : state) benchmark::DoNotOptimize(DefaultsStore::openIn(dir, "standard"));
}
BENCHMARK(BM_DefaultsOpen);

}  // namespace
