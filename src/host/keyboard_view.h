#pragma once
// What a keyboard installs as its whole view. The host knows nothing of how a view is drawn: the
// keyboard's screens implement this and whoever displays the keyboard (the simulated phone) asks
// the installed view for its content through the interfaces of the layers that draw.

namespace lumeno::host {

class KeyboardView {
 public:
  virtual ~KeyboardView() = default;
};

}  // namespace lumeno::host
