#pragma once
// A readable, stable text form of a view tree, one view per line, children indented by two
// spaces, modifiers in the order applied:
//   VStack(spacing: 0)
//     Button .buttonStyle(menu)
//       Symbol "gearshape" .font(18) .foreground(white) .frame(width: 32, height: 32)
// Used by golden tests and by the command line.

#include <string>

#include "ui/view.h"

namespace lumeno::ui {

std::string outline(const View& root);

}  // namespace lumeno::ui
