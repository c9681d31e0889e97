#pragma once
// The phone's settings for the keyboard: turn the Lumeno keyboard on (it joins the enabled
// keyboards and becomes the one in use, with the phone's own keyboard next in the cycle) or off
// (the phone's own keyboard is left), and allow Full Access.

#include <functional>
#include <string_view>

#include "host/device_state.h"
#include "platform/error.h"
#include "sim/screen.h"
#include "ui/view.h"

namespace lumeno::sim {

// The phone's own keyboard, always in the user's keyboard cycle.
inline constexpr std::string_view kPhoneKeyboardId = "en_US@sw=QWERTY";

class SettingsApp {
 public:
  // `state` must outlive the app; `back` leads to the app the user came from.
  SettingsApp(host::DeviceState& state, BackLink back) : state_(&state), back_(std::move(back)) {}

  bool isKeyboardEnabled() const;
  platform::Result<void> setKeyboardEnabled(bool isEnabled);
  void setFullAccess(bool granted) { state_->setFullAccess(granted); }

  ui::View body();

 private:
  host::DeviceState* state_;
  BackLink back_;
};

}  // namespace lumeno::sim
