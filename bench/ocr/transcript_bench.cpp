// buildTranscript on a 100-line chat result, both modes (target: under 1 ms).

#include <benchmark/benchmark.h>

#include <string>

#include "ocr/transcript.h"

namespace lumeno::ocr {
namespace {

// One page of 100 lines cycling through eight messages; each line is 18 tall and starts 20 below
// the last, so no two overlap.
AzureOCRResult hundredLineChat() {
  const char* messages[] = {"Hey there how was your weekend?",
                            "Pretty good, went hiking",
                            "Nice! Where did you go?",
                            "Up the hill behind the lake",
                            "Sounds lovely",
                            "9:41 PM",
                            "Sent",
                            "Do you go often?"};
  AzureOCRResult result{.status = "succeeded", .analyzeResult = AzureOCRResult::AnalyzeResult{}};
  auto& page = result.analyzeResult->readResults.emplace_back();
  for (int i = 0; i < 100; ++i) {
    const std::string text = messages[i % 8];
    // Every eighth line, the timestamp, sits at 480; other even lines sit left at 40 to 44, odd
    // ones right at 600 to 603: i = 13 gives 480, i = 6 gives 41, i = 7 gives 603.
    const std::int64_t x0 = i % 8 == 5 ? 480 : (i % 2 == 0 ? 40 + i % 5 : 600 + i % 4);
    const std::int64_t x2 = x0 + 300;
    auto& line = page.lines.emplace_back();
    line.boundingBox = {x0, 20 * i, x2, 20 * i, x2, 20 * i + 18, x0, 20 * i + 18};
    std::size_t start = 0;
    // Splits on spaces; at the last word find returns npos, min clamps it to the size, and start
    // then passes the end, which stops the loop. Each word reuses its line's box.
    while (start <= text.size()) {
      const std::size_t end = std::min(text.find(' ', start), text.size());
      line.words.push_back(
          {.boundingBox = line.boundingBox, .text = text.substr(start, end - start)});
      start = end + 1;
    }
  }
  return result;
}

void BM_BuildTranscript(benchmark::State& state) {
  const AzureOCRResult result = hundredLineChat();
  const bool isReplyMode = state.range(0) == 1;
  std::size_t lines = 0;
  for (auto _ : state) lines = buildTranscript(result, 1000, isReplyMode).size();
  state.counters["lines_out"] = static_cast<double>(lines);
}
BENCHMARK(BM_BuildTranscript)->ArgName("reply")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumeno::ocr
