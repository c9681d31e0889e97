#pragma once
// One of the phone's active input modes (a keyboard in the user's keyboard cycle).

#include <string>

namespace lumeno::host {

struct InputMode {
  std::string identifier;  // e.g. "corvel.tavish.lumeno.LumenoKeys" or "en_US@sw=QWERTY"
  bool isDisplayed = true;

  friend bool operator==(const InputMode&, const InputMode&) = default;
};

}  // namespace lumeno::host
