#include <benchmark/benchmark.h>

#include <string>

#include "platform/unicode_text.h"

namespace {

// About 10 KB of chat text: words, accents, emoji sequences, flags and skin tones.
std::string mixedText() {
  const std::string piece =
      "Hey 👋 café crème? 👩‍👩‍👧 🇫🇷🇮🇹 je t'aime ❤️ 👍🏽 "
      "naïve ";
  std::string text;
  while (text.size() < 10 * 1024) text += piece;
  return text;
}

void BM_GraphemeCount10KB(benchmark::State& state) {
  const std::string text = mixedText();
  for (auto _ : state) benchmark::DoNotOptimize(lumeno::platform::graphemeCount(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_GraphemeCount10KB);

void BM_GraphemeOffsetMiddle10KB(benchmark::State& state) {
  const std::string text = mixedText();
  const std::size_t middle = lumeno::platform::graphemeCount(text) / 2;
  for (auto _ : state) benchmark::DoNotOptimize(lumeno::platform::graphemeOffset(text, middle));
}
BENCHMARK(BM_GraphemeOffsetMiddle10KB);

}  // namespace
