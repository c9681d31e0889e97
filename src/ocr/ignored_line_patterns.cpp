#include "ocr/ignored_line_patterns.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumeno::ocr {
namespace {

// Compiled patterns are immutable and may be shared between threads; matchers may not.
const std::vector<std::unique_ptr<icu::RegexPattern>>& compiledPatterns() {
  static const auto patterns = [] {
    std::vector<std::unique_ptr<icu::RegexPattern>> compiled;
    for (const std::string_view source : ignoredLinePatterns) {
      UErrorCode status = U_ZERO_ERROR;
      UParseError parseError;
      const auto text = icu::UnicodeString::fromUTF8(
          icu::StringPiece(source.data(), static_cast<int32_t>(source.size())));
      compiled.emplace_back(icu::RegexPattern::compile(text, 0, parseError, status));
      // The list is fixed data of the program, so a pattern that does not compile is a bug.
      if (U_FAILURE(status)) {
        throw std::logic_error("ignored line pattern does not compile: " + std::string(source));
      }
    }
    return compiled;
  }();
  return patterns;
}

std::vector<std::unique_ptr<icu::RegexMatcher>> makeMatchers() {
  std::vector<std::unique_ptr<icu::RegexMatcher>> matchers;
  for (const auto& pattern : compiledPatterns()) {
    UErrorCode status = U_ZERO_ERROR;
    matchers.emplace_back(pattern->matcher(status));
    if (U_FAILURE(status)) throw std::runtime_error("cannot create a regular expression matcher");
  }
  return matchers;
}

}  // namespace

bool isIgnoredLine(std::string_view text) {
  // ICU indexes strings with 32 bits; no screenshot line comes near that.
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) return true;
  thread_local const auto matchers = makeMatchers();
  // Invalid UTF-8 becomes U+FFFD, which no pattern needs to see as anything else.
  const auto line = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  for (const auto& matcher : matchers) {
    matcher->reset(line);
    UErrorCode status = U_ZERO_ERROR;
    const bool found = matcher->find(0, status);
    if (U_SUCCESS(status) && found) return true;
  }
  return false;
}

}  // namespace lumeno::ocr
