// Any answer text: cleaning it must not crash and may only take straight quotes out of it, never
// change or reorder anything else.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "menu/strip_quotes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string cleaned = lumeno::menu::stripQuotes(text);
  // `cleaned` must be `text` with some of its ' and " bytes left out.
  std::size_t kept = 0;
  for (const char c : text) {
    if (kept < cleaned.size() && cleaned[kept] == c) {
      ++kept;
    } else if (c != '\'' && c != '"') {
      std::abort();
    }
  }
  if (kept != cleaned.size()) std::abort();
  return 0;
}
