#pragma once
// The instruction for each kind of text. A template carries the placeholder kPlaceholder where
// the output-language clause goes; the game kinds and `bio` have none.

#include <string>
#include <string_view>

#include "catalogue/conversation_opener_type.h"
#include "platform/random.h"

namespace lumeno::prompt {

inline constexpr std::string_view kPlaceholder = "%@";

// The template of `kind` with its sentence (or line) count drawn from the kind's weighted list and,
// for `joke` and `reply`, the persona part drawn after it. Draws nothing for `improve` and `bio`.
std::string instructionTemplate(catalogue::ConversationOpenerType kind, platform::Random& random);

}  // namespace lumeno::prompt
