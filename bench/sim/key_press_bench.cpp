// How long a key press takes on the phone when the chat field holds about 1 MB of text: the key's
// tap, the field's edit, the keyboard's reports and the frame rendered after them. Target: well
// under the 100 ms a key press may take at the 99th percentile, whatever the field holds.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "chat_text.h"
#include "sim/device.h"
#include "sim/driver.h"

namespace {

using namespace lumeno;

void BM_KeyPressOn1MBField(benchmark::State& state) {
  const auto home = std::filesystem::temp_directory_path() / "lumeno-key-press-bench";
  setenv("LUMENO_HOME", home.c_str(), 1);
  platform::RunLoop loop(platform::RunLoop::Time::virtualTime);
  auto device = sim::Device::create(loop, {});
  if (!device) {
    state.SkipWithError(device.error().description.c_str());
    return;
  }
  sim::Driver driver(**device);
  (void)driver.tap(sim::kChatFieldId);
  (*device)->hostField().setText(bench::chatText(1024 * 1024));
  driver.settle();

  for (auto _ : state) {
    if (auto typed = driver.type("a"); !typed) {
      state.SkipWithError(typed.error().description.c_str());
      break;
    }
  }
  state.counters["bytes"] = static_cast<double>((*device)->hostField().text().size());
}
BENCHMARK(BM_KeyPressOn1MBField)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
