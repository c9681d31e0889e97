// One Reply prompt from a 40-line chat transcript, as a generation builds it (console off).
// Target: under 20 µs.

#include <benchmark/benchmark.h>

#include "catalogue/feature.h"
#include "platform/random.h"
#include "prompt/prompt_builder.h"

namespace {

// Builds `lines` lines that alternate speaker, "girl: " when i is even and "guy: " when it is odd,
// joined by newlines with none after the last; 40 lines gives 20 of each, starting with her.
std::string transcript(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    if (i > 0) text += '\n';
    text += i % 2 ? "guy: " : "girl: ";
    text += "message number " + std::to_string(i) + " about weekend plans and a hike to the lake";
  }
  return text;
}

void BM_BuildReplyPrompt(benchmark::State& state) {
  const auto& reply = *lumeno::catalogue::featureLabelled("Reply");
  std::vector<lumeno::catalogue::ConditionalPageData> stack{lumeno::catalogue::rootPage(reply)};
  // The stack is the Reply root followed by its first child page, and the child's input holds the
  // transcript; buildPrompt is given the whole stack.
  stack.push_back(stack.front().children->front());
  stack.back().input = transcript(40);
  // A fixed seed, so every run makes the same random choices.
  lumeno::platform::SeededRandom random(42);

  for (auto _ : state) {
    auto prompt = lumeno::prompt::buildPrompt(stack, "Spanish", random);
    benchmark::DoNotOptimize(prompt.data());
  }
  state.SetLabel(std::to_string(stack.back().input->size()) + " B transcript");
}
BENCHMARK(BM_BuildReplyPrompt)->Unit(benchmark::kMicrosecond);

}  // namespace
