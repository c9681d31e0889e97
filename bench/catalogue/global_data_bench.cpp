// Building the whole catalogue (every page with a fresh id, every example list); the keyboard does
// it once per process on first use. Target: well under 1 ms.

#include <benchmark/benchmark.h>

#include "catalogue/global_data.h"

namespace {

void BM_BuildCatalogue(benchmark::State& state) {
  for (auto _ : state) {
    lumeno::catalogue::GlobalData data;
    benchmark::DoNotOptimize(&data);
  }
}
BENCHMARK(BM_BuildCatalogue)->Unit(benchmark::kMicrosecond);

// What the home screen does when a feature opens: a copy of the feature's page list.
void BM_CopyOpenerPages(benchmark::State& state) {
  const auto& data = lumeno::catalogue::GlobalData::shared();
  for (auto _ : state) {
    auto pages = data.openerPages;
    benchmark::DoNotOptimize(pages.data());
  }
}
BENCHMARK(BM_CopyOpenerPages)->Unit(benchmark::kMicrosecond);

}  // namespace
