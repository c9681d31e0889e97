// The bubble analysis the keyboard adds to a read in bubble mode: findChatBubbles on every
// committed chat screenshot, shrunk to 1200 points as the keyboard uploads it. Prints the mean time
// per screenshot, and in "slowest_ms" the slowest screenshot's (the budget is 20 ms each).

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/image_decoder.h"
#include "platform/image_drawing.h"
#include "screenshot/chat_bubbles.h"

namespace lumeno::screenshot {
namespace {

namespace fs = std::filesystem;

struct Shot {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// The committed screenshots as the keyboard uploads them (at most 1200 points on the longer side).
const std::vector<Shot>& shots() {
  static const std::vector<Shot> all = [] {
    std::vector<Shot> loaded;
    for (const char* set : {"screenshots", "screenshots-holdout"}) {
      for (const auto& entry :
           fs::directory_iterator(fs::path(LUMENO_SOURCE_DIR) / "tests" / "fixtures" / set)) {
        if (entry.path().extension() != ".png") continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), {}};
        auto image = platform::decodeImage(bytes);
        if (!image) continue;
        const double ratio = 1200.0 / std::max(image->width(), image->height());
        if (ratio < 1)
          image = platform::drawImage(*image, image->width() * ratio, image->height() * ratio);
        if (!image) continue;
        Shot shot{image->pixelWidth, image->pixelHeight, {}};
        const std::size_t pixels = std::size_t(shot.width) * std::size_t(shot.height);
        for (std::size_t i = 0; i < pixels; ++i)
          for (std::size_t c = 0; c < 3; ++c)
            shot.rgb.push_back(image->pixels[i * std::size_t(image->channels) + c]);
        loaded.push_back(std::move(shot));
      }
    }
    return loaded;
  }();
  return all;
}

void BM_ChatBubbles(benchmark::State& state) {
  const auto& all = shots();
  if (all.empty()) {
    state.SkipWithError("no screenshots found");
    return;
  }
  double slowest = 0, total = 0, cpu = 0;
  const auto threadCpuMs = [] {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
  };
  for (auto _ : state) {
    for (const Shot& shot : all) {
      const auto start = std::chrono::steady_clock::now();
      const double cpuStart = threadCpuMs();
      benchmark::DoNotOptimize(findChatBubbles({shot.width, shot.height, shot.rgb}));
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      slowest = std::max(slowest, took.count());
      total += took.count();
      cpu += threadCpuMs() - cpuStart;
    }
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(all.size()));
  const double count = double(state.iterations()) * double(all.size());
  state.counters["ms_per_shot"] = total / count;
  state.counters["cpu_ms_per_shot"] = cpu / count;
  state.counters["slowest_ms"] = slowest;
}
BENCHMARK(BM_ChatBubbles)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace lumeno::screenshot
