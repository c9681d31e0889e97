#pragma once
// Why the keyboard's last generation failed, in a sentence a person can act on, for the console
// beside the phone and its back-end note: the keyboard itself only says "Server error has
// occurred.", and its own console lines are about the answer's JSON.

#include <string>

#include "sim/back_end_store.h"

namespace lumeno::sim {

// "The AI server refused the key (HTTP 401: <the server's words>)", and so on for each status;
// a proxy that could not reach the AI server, or that could not be reached itself (status 0),
// says so with the transport's words. No final full stop.
std::string failureSentence(const LastFailure& failure);

}  // namespace lumeno::sim
