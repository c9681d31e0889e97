#pragma once
// Driver: automates the simulated phone the way a user would, for tests and the command line.
// Every step goes through the screen: taps by label or id on the current frame, typing by pressing
// the keyboard's keys, photos chosen in the picker sheet. After each step the run loop runs what
// became ready (host reports, renders), so the next step sees the resulting frame.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/run_loop.h"
#include "sim/device.h"

namespace lumeno::sim {

class Driver {
 public:
  // `device` must outlive the driver; its run loop is the one driven.
  explicit Driver(Device& device) : device_(&device) {}

  // Taps the innermost tappable view showing `labelOrId` as text or symbol, or with that id.
  platform::Result<void> tap(std::string_view labelOrId);
  // Types `text` key by key on the keyboard (which must be on screen).
  platform::Result<void> type(std::string_view text);
  // Chooses the photo called `name` in the open photo picker.
  platform::Result<void> pickPhoto(std::string_view name);
  // Chooses several photos in the open photo picker, in this order: "Select", each photo, "Done".
  platform::Result<void> pickPhotos(const std::vector<std::string>& names);

  bool isOnScreen(std::string_view labelOrId);
  // Runs the loop until `condition` holds (checked after every task) or `timeout` passes on the
  // loop's clock. Returns whether it held.
  bool runUntil(const std::function<bool()>& condition, platform::Duration timeout);
  // Runs what is ready now and renders the resulting frame.
  void settle();

  // The text outline of the current frame.
  std::string outline();

 private:
  Device* device_;
};

}  // namespace lumeno::sim
