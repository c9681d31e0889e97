#pragma once
// Why a generation failed, in a few words for the keyboard's own line under "Server error has
// occurred.": the HTTP status of the answer that did not decode names the cause a person can act
// on (a refused key, an unknown model, a server that is down).

#include <string>

#include "completion/network_manager.h"

namespace lumeno::menu {

// `failure.status`: the HTTP status of the last failed attempt's answer, 0 when no answer came
// (the proxy could not be reached, or the answer was cut short). Any other number gives a general
// sentence with the number in it. A proxy that could not reach the AI server says so with the
// transport's words, not with its own 502.
std::string failureCause(const completion::NetworkManager::FailureSource& failure);

}  // namespace lumeno::menu
