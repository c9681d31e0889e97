// lumeno serve [--port N] [--no-full-access] [--dark] [--verbose]: the simulated phone in the
// browser, with the embedded completion proxy and OCR read service, until SIGINT or SIGTERM.
// Every open tab shows the same phone.

#include <signal.h>

#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "app/phone.h"
#include "cli/command.h"
#include "platform/run_loop.h"
#include "sim/device.h"
#include "sim/web_server.h"

namespace lumeno::cli {

namespace {

constexpr int kDefaultPort = 8080;

// Waits for SIGINT or SIGTERM on a thread of its own and then stops the main loop. The signals
// are blocked in every thread first, so none of them is interrupted half-way.
class StopOnSignal {
 public:
  explicit StopOnSignal(platform::RunLoop& loop) {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    waiter_ = std::thread([this, mainLoop = loop.poster()] {
      int received = 0;
      sigwait(&signals_, &received);
      mainLoop.post([] { platform::RunLoop::current()->stop(); });
    });
  }
  // Wakes the waiter if no signal came (the command is failing or done).
  ~StopOnSignal() {
    pthread_kill(waiter_.native_handle(), SIGTERM);
    waiter_.join();
  }
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;

 private:
  sigset_t signals_;
  std::thread waiter_;
};

}  // namespace

int runServeCommand(Arguments& args) {
  const int port = static_cast<int>(args.takeInteger("--port", 0, 65535).value_or(kDefaultPort));
  const bool hasFullAccess = !args.takeFlag("--no-full-access");
  const bool isDark = args.takeFlag("--dark");
  if (args.takeFlag("--verbose")) showConsoleOnStderr();
  if (!args.positional().empty()) throw UsageError("serve takes no positional arguments.");

  // Blocked before any thread starts, so that only the waiter ever sees the stop signals.
  platform::RunLoop loop;
  StopOnSignal stopOnSignal(loop);

  // The port first: when it is taken there is nothing else to start.
  sim::WebServer server(loop, {.port = port,
                               .webRoot = sim::defaultWebRoot(),
                               .iconFont = sim::defaultIconFont(),
                               .textFonts = sim::defaultTextFonts(),
                               .isAppearanceChosen = isDark});
  if (auto bound = server.bind(); !bound) throw CommandError(bound.error().description);

  auto phone = app::Phone::start(loop, {.hasFullAccess = hasFullAccess, .keepsAddedPhotos = true});
  if (!phone) throw CommandError(phone.error().description);
  sim::Device& device = (*phone)->device();
  device.setDarkAppearance(isDark);
  // The chat opens with its message field focused, so the keyboard is up when the page loads.
  device.setFieldFocused(true);
  device.viewHost().renderNow();

  if (auto started = server.start(device); !started) {
    throw CommandError(started.error().description);
  }
  std::cout << "Lumeno is running at " << server.url() << std::endl;

  loop.run();
  server.stop();
  return 0;
}

}  // namespace lumeno::cli
