#pragma once
// The shared suite as the containing app sees it, for the commands that read or write its
// settings; a suite that cannot be opened is a CommandError.

#include "keyboard/shared_settings.h"

namespace lumeno::cli {

keyboard::SharedSettings openSharedSettings();

}  // namespace lumeno::cli
