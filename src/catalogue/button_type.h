#pragma once
// The host-field action that the menu has pending until the keyboard reports that it has read
// the host text. It also picks the form of a screenshot's text: `reply` gives the transcript with
// guy and girl prefixes, every other value the plain recognised lines.

namespace lumeno::catalogue {

enum class ButtonType {
  refresh,
  improve,
  reply,
  none,
};

}  // namespace lumeno::catalogue
