// How long the keyboard takes from an appearance (a new home screen installed by the controller)
// to its first rendered tree: home row and typing keyboard, committed in a view host. Target:
// well under 5 ms.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "host/device_state.h"
#include "host/host_text_field.h"
#include "keyboard/keyboard_view_controller.h"
#include "keyboard_home/smart_keyboard_view.h"
#include "platform/defaults_store.h"
#include "platform/run_loop.h"
#include "ui/view_host.h"

namespace {

using namespace lumeno;

void BM_AppearanceToFirstTree(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / "lumeno-keyboard-bench";
  platform::RunLoop loop(platform::RunLoop::Time::virtualTime);
  host::DeviceState device(*platform::DefaultsStore::openIn(dir, "standard"));
  host::HostTextField field(loop, "Hey");
  keyboard::KeyboardViewController controller(device, field,
                                              keyboard_home::smartKeyboardViewFactory());
  keyboard_home::SmartKeyboardView* view = nullptr;
  ui::ViewHost host([&](const ui::Environment& environment) {
    return view ? view->body(environment) : ui::View();
  });

  for (auto _ : state) {
    controller.keyboardDidDisappear();
    controller.keyboardWillAppear();
    view = dynamic_cast<keyboard_home::SmartKeyboardView*>(controller.rootView().get());
    host.renderNow();
    benchmark::DoNotOptimize(host.tree().nodes().size());
  }
  state.counters["nodes"] = static_cast<double>(host.tree().nodes().size());
}
BENCHMARK(BM_AppearanceToFirstTree)->Unit(benchmark::kMicrosecond);

}  // namespace
