// Costs of the menu's per-frame and per-answer work: building the view of a feature's page list
// (with the explanation-card lookup in the shared suite), committing it in a view host, and
// cleaning an answer of its quotes.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/global_data.h"
#include "host/device_state.h"
#include "host/host_text_field.h"
#include "keyboard/keyboard_view_controller.h"
#include "keyboard/shared_settings.h"
#include "menu/menu_view.h"
#include "menu/strip_quotes.h"
#include "platform/defaults_store.h"
#include "platform/run_loop.h"
#include "ui/render_tree.h"
#include "ui/view_host.h"

namespace {

using namespace lumeno;

// Each store opened here lives in one temporary directory, told apart only by suite; nothing
// clears it, so values from an earlier run stay.
platform::DefaultsStore benchStore(std::string_view suite) {
  const auto dir = std::filesystem::temp_directory_path() / "lumeno-menu-bench";
  return *platform::DefaultsStore::openIn(dir, suite);
}

// A menu on the Openers root page, as the home screen shows it.
struct OpenMenu {
  OpenMenu() {
    // The root page the menu opens on; its children are the catalogue's opener pages, so those
    // make up the list being built.
    pageStack.push_back({.type = catalogue::ConversationOpenerType::compliment,
                         .hint = "Start your chats with a bang!",
                         .children = catalogue::GlobalData::shared().openerPages});
    // The page stack and input text are bound to this struct's own members, and invalidate is
    // empty, so a change the menu reports schedules nothing.
    menu = menu::MenuView::make(
        {.controller = controller,
         .pageStack = ui::Binding<menu::PageStack>::to(pageStack),
         .inputText = ui::Binding<std::string>::to(inputText),
         .invalidate = [] {}},
        {.settings = keyboard::SharedSettings(benchStore(platform::DefaultsStore::kSharedSuite))});
  }

  // Members are built in declaration order, so loop precedes field and device and field precede
  // controller; reordering these lines would hand a constructor a member not yet built.
  platform::RunLoop loop{platform::RunLoop::Time::virtualTime};
  host::DeviceState device{benchStore(platform::DefaultsStore::kStandardSuite)};
  host::HostTextField field{loop};
  keyboard::KeyboardViewController controller{device, field};
  menu::PageStack pageStack;
  std::string inputText;
  std::shared_ptr<menu::MenuView> menu;
};

// Times building the view value alone, with a default environment; nothing is committed.
void BM_MenuBody(benchmark::State& state) {
  OpenMenu open;
  for (auto _ : state) benchmark::DoNotOptimize(open.menu->body({}));
}
BENCHMARK(BM_MenuBody);

// The same body, also committed into the host's tree each pass; the gap to BM_MenuBody is the
// commit's cost.
void BM_MenuBodyCommitted(benchmark::State& state) {
  OpenMenu open;
  ui::ViewHost host(
      [&](const ui::Environment& environment) { return open.menu->body(environment); },
      {.loop = &open.loop});
  for (auto _ : state) {
    host.renderNow();
    benchmark::DoNotOptimize(host.tree().nodes().size());
  }
}
BENCHMARK(BM_MenuBodyCommitted);

// The answer has quote characters both at its ends and inside words.
void BM_StripQuotes(benchmark::State& state) {
  const std::string answer =
      "\"Hey Anna, I couldn't help noticing you're into 'slow' mornings and strong coffee. "
      "James' café or yours? Either way, I'm buying the first round ☕\"";
  for (auto _ : state) benchmark::DoNotOptimize(menu::stripQuotes(answer));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(BM_StripQuotes);

}  // namespace
