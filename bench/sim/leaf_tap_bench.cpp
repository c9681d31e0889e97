// How long the keyboard takes from a tap on a leaf page ("Random Joke", which needs no input) to
// the request handed to the HTTP client: the push, the render that shows the result row, its
// appear action, the prompt and the request body. The moment is the completion client's
// "[model-gpt] current = ..." line, written right before it starts the transfer. Target: < 1 ms.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "completion/network_manager.h"
#include "net/http_client.h"
#include "platform/console.h"
#include "platform/random.h"
#include "platform/run_loop.h"
#include "sim/device.h"
#include "sim/driver.h"

namespace {

using namespace lumeno;
using Clock = std::chrono::steady_clock;

// CPU time of the calling thread, seconds: on a busy machine the wall time also counts the waits
// for other processes.
double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_LeafTapToRequest(benchmark::State& state) {
  const auto home = std::filesystem::temp_directory_path() / "lumeno-sim-bench";
  setenv("LUMENO_HOME", home.c_str(), 1);
  net::HttpClient client;
  // Nothing listens there: the transfer fails after the measured moment, and its retry never
  // runs because the loop is not run again.
  completion::NetworkManager network(client, "http://127.0.0.1:9");
  platform::SeededRandom random(1);

  std::atomic<bool> isSent = false;
  platform::Console::shared().setSink([&](const std::string& line) {
    if (line.starts_with("[model-gpt] current = ")) isSent = true;
  });

  double measuredCpu = 0;
  for (auto _ : state) {
    platform::RunLoop loop(platform::RunLoop::Time::virtualTime);
    auto device = sim::Device::create(loop, {.menuServices = [&] {
                                        return menu::MenuServices{.networkManager = &network,
                                                                  .random = &random};
                                      }});
    if (!device) {
      state.SkipWithError(device.error().description.c_str());
      break;
    }
    sim::Driver driver(**device);
    (void)driver.tap(sim::kChatFieldId);
    (void)driver.tap("Openers");
    (void)driver.tap("Whip Up a Witty Joke");
    const auto action = (*device)->viewHost().tree().findAction("Random Joke");
    if (!action) {
      state.SkipWithError("Random Joke is not on screen");
      break;
    }

    isSent = false;
    const auto start = Clock::now();
    const double cpuStart = threadCpuSeconds();
    (void)(*device)->viewHost().tap(*action);
    loop.runUntil([&] { return isSent.load(); }, std::chrono::seconds(1));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    measuredCpu += threadCpuSeconds() - cpuStart;
    if (!isSent) state.SkipWithError("no request was made");
  }
  platform::Console::shared().setSink({});
  state.counters["cpu_us"] =
      benchmark::Counter(measuredCpu * 1e6 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_LeafTapToRequest)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
