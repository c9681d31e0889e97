#include "sim/tap_caret.h"

#include <cctype>
#include <vector>

#include "platform/unicode_text.h"

namespace lumeno::sim {

namespace {

bool isWordPart(std::string_view cluster) {
  const auto first = static_cast<unsigned char>(cluster.front());
  return first >= 0x80 || std::isalnum(first) != 0 || cluster == "'";
}

}  // namespace

std::size_t caretForTap(std::string_view text, std::size_t tapped) {
  std::vector<bool> inWord;  // one per cluster
  std::size_t start = 0;
  platform::forEachGraphemeBoundary(text, [&](std::size_t end) {
    if (end > start) inWord.push_back(isWordPart(text.substr(start, end - start)));
    start = end;
    return true;
  });
  const std::size_t count = inWord.size();
  if (tapped >= count) return count;
  // Inside a word: a word part on both sides of the caret.
  if (tapped == 0 || !inWord[tapped - 1] || !inWord[tapped]) return tapped;
  std::size_t wordEnd = tapped;
  while (wordEnd < count && inWord[wordEnd]) ++wordEnd;
  return wordEnd;
}

}  // namespace lumeno::sim
