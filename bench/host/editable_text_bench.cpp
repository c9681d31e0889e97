// How long one key press takes on a field holding about 1 MB of chat text: a letter typed, then
// deleted, at the end of the text and in its middle. Target: microseconds, whatever the length.

#include <benchmark/benchmark.h>

#include <string>

#include "chat_text.h"
#include "host/editable_text.h"

namespace {

using lumeno::host::EditableText;

void keyPresses(benchmark::State& state, bool inTheMiddle) {
  EditableText field(lumeno::bench::chatText(1024 * 1024));
  if (inTheMiddle) field.setInsertionPoint(field.insertionPoint() / 2);
  for (auto _ : state) {
    field.insert("a");
    benchmark::DoNotOptimize(field.before(20));
    field.deleteBackward();
    benchmark::DoNotOptimize(field.after(20));
  }
  state.counters["bytes"] = static_cast<double>(field.text().size());
}

void BM_KeyPressAtTheEnd1MB(benchmark::State& state) {
  keyPresses(state, false);
}
BENCHMARK(BM_KeyPressAtTheEnd1MB)->Unit(benchmark::kMicrosecond);

void BM_KeyPressInTheMiddle1MB(benchmark::State& state) {
  keyPresses(state, true);
}
BENCHMARK(BM_KeyPressInTheMiddle1MB)->Unit(benchmark::kMicrosecond);

}  // namespace
