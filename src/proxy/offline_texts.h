#pragma once
// The offline responder's own writing: a few texts for each kind of request, built from her
// name and a detail of what the user typed or a screenshot showed, and the improvements it can
// make without a model (grammar corrected, slang made formal, a joke added). Samples, not a
// model: they show the keyboard working and what the request was about.

#include <string>
#include <string_view>
#include <vector>

#include "proxy/offline_prompt.h"

namespace lumeno::proxy {

// The different texts that answer `prompt`, best first; empty when the prompt gives nothing to
// write from (the caller then falls back to the prompt's examples).
// The texts are in the prompt's tone (see inTone).
std::vector<std::string> offlineTexts(const OfflinePrompt& prompt);

// `texts` written in `prompt`'s tone: a sentence of that tone added to each (a poem's as a
// "P.S." line, so its rhymes stay), a different one to each of the first three. Unchanged for no
// tone, for a grammar check (the user's own words, corrected and nothing more), and for "".
std::vector<std::string> inTone(std::vector<std::string> texts, const OfflinePrompt& prompt);

// `text` with its sentences capitalised and ended, "i" as "I", and common slips corrected
// ("dont", "im", "I has"); spacing tidied.
std::string correctedGrammar(std::string_view text);

// `text` corrected, with chat slang written out ("u", "gonna", "lol") and exclamations calmed.
std::string formalText(std::string_view text);

}  // namespace lumeno::proxy
