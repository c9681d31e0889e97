/*
 * Times counting the graphemes of about 10 KB of chat text full of emoji sequences, flags and skin
 * tones, and finding the byte offset of its middle grapheme.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "chat_text.h"
#include "platform/unicode_text.h"

namespace {

void BM_GraphemeCount10KB(benchmark::State& state) {
  const std::string text = lumeno::bench::chatText(10 * 1024);
  for (auto _ : state) benchmark::DoNotOptimize(lumeno::platform::graphemeCount(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_GraphemeCount10KB);

// The middle index is found once, outside the loop, so only graphemeOffset is timed.
void BM_GraphemeOffsetMiddle10KB(benchmark::State& state) {
  const std::string text = lumeno::bench::chatText(10 * 1024);
  const std::size_t middle = lumeno::platform::graphemeCount(text) / 2;
  for (auto _ : state) benchmark::DoNotOptimize(lumeno::platform::graphemeOffset(text, middle));
}
BENCHMARK(BM_GraphemeOffsetMiddle10KB);

}  // namespace
