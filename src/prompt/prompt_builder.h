#pragma once
// The prompt a generation sends: examples for the current page's kind, the kind's instruction
// with the output-language clause in its placeholder, then every page's prompt fragment and
// input from the root to the chosen leaf.

#include <span>
#include <string>
#include <string_view>

#include "catalogue/conditional_page_data.h"
#include "platform/random.h"

namespace lumeno::prompt {

// "" for "English" (exactly) and ""; otherwise asks for the answer in `language`.
std::string languageClause(std::string_view language);

// Never fails: an empty stack gives the compliment instruction alone. Examples come from
// GlobalData::shared(); every draw comes from `random`. Writes "[chat] prompt = <prompt>" to the
// console.
std::string buildPrompt(std::span<const catalogue::ConditionalPageData> pageStack,
                        std::string_view selectedLanguage, platform::Random& random);

}  // namespace lumeno::prompt
