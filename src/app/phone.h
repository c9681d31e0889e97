#pragma once
// Phone: the simulated phone as `lumeno serve` and `lumeno run` start it, wired to the rest of the
// system. Completions go through the embedded proxy (or the one LUMENO_PROXY_URL names),
// screenshots to the embedded read service (or LUMENO_OCR_ENDPOINT's), the containing app's "AI
// back end" page keeps the embedded proxy's saved settings, and the badge follows who answers.
// Main thread only; the servers it starts run on threads of their own until it is destroyed.

#include <memory>
#include <optional>
#include <string>

#include "app/completion_setup.h"
#include "app/read_service_setup.h"
#include "app/saved_back_end_store.h"
#include "completion/network_manager.h"
#include "platform/error.h"
#include "platform/random.h"
#include "platform/run_loop.h"
#include "sim/device.h"

namespace lumeno::app {

struct PhoneOptions {
  std::string hostText{};  // the message field's starting text
  bool hasFullAccess = true;
  // False: no read service is set up, for a journey that reads no screenshot.
  bool readsScreenshots = true;
  // The completion client that the keyboard's menus use; it is pointed at the proxy. None: the
  // process's shared one, which outlives answers still in flight when the phone goes.
  completion::NetworkManager* networkManager = nullptr;
  platform::Random* random = nullptr;  // draws the prompts' examples; none: the process's
  // True: photos added to the library are kept in the data directory for the next start (the page
  // beside the phone); false: they go with the phone (a journey's screenshots).
  bool keepsAddedPhotos = false;
};

class Phone {
 public:
  // Fails with one sentence: the completion set-up's, "the embedded OCR service cannot start:
  // ...", or "the simulated phone cannot start: ...".
  static platform::Result<std::unique_ptr<Phone>> start(platform::RunLoop& loop,
                                                        PhoneOptions options = {});
  ~Phone();
  Phone(const Phone&) = delete;
  Phone& operator=(const Phone&) = delete;

  sim::Device& device() { return *device_; }

 private:
  Phone() = default;

  CompletionSetup completion_;
  std::optional<ReadServiceSetup> reader_;
  std::optional<SavedBackEndStore> backEnd_;
  std::unique_ptr<sim::Device> device_;  // last: it refers to everything above
};

}  // namespace lumeno::app
