#pragma once
// The application object at the end of the responder chain: the phone's own, which opens URLs
// (the containing app's "lumeno://" links, the settings URL).

#include <memory>
#include <string_view>

#include "keyboard/responder.h"

namespace lumeno::keyboard {

// The phone's URL of this app's page in the system settings.
inline constexpr std::string_view kOpenSettingsURLString = "app-settings:";

// Owned through a std::shared_ptr: opens that were scheduled on the run loop find it gone (and do
// nothing) when it is released before they run.
class Application : public Responder, public std::enable_shared_from_this<Application> {
 public:
  Application* asApplication() override { return this; }

  // Opens `url` or declines it; either way the caller learns nothing.
  virtual void openURL(std::string_view url) = 0;
};

}  // namespace lumeno::keyboard
