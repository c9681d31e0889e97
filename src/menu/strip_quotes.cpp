#include "menu/strip_quotes.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

#include "platform/console.h"

namespace lumeno::menu {

namespace {

// A quote at the start or end of a word: \A, \Z and \W in ICU's sense.
constexpr std::u16string_view kQuotePattern =
    u"(?<=\\A|\\W)'|'(?=\\Z|\\W)|(?<=\\A|\\W)\"|\"(?=\\Z|\\W)";

// Compiled once: a RegexPattern is immutable and may be shared; each call makes its own matcher.
const icu::RegexPattern* quotePattern() {
  static const std::unique_ptr<icu::RegexPattern> pattern = [] {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
        icu::UnicodeString(kQuotePattern.data(), static_cast<int32_t>(kQuotePattern.size())), 0,
        parseError, status));
    if (U_FAILURE(status)) compiled.reset();
    return compiled;
  }();
  return pattern.get();
}

bool isValidUtf8(std::string_view text) {
  icu::UnicodeString decoded = icu::UnicodeString::fromUTF8(text);
  std::string roundTrip;
  decoded.toUTF8String(roundTrip);
  return roundTrip == text;
}

}  // namespace

std::string stripQuotes(std::string_view text) {
  const icu::RegexPattern* pattern = quotePattern();
  if (pattern == nullptr) {
    platform::consoleLog("Invalid regex pattern");
    return std::string(text);
  }
  // ICU would read ill-formed bytes as U+FFFD and write that back; keep such text as it came.
  if (!isValidUtf8(text)) return std::string(text);

  const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
  if (U_FAILURE(status)) return std::string(text);
  const icu::UnicodeString cleaned = matcher->replaceAll(icu::UnicodeString(), status);
  if (U_FAILURE(status)) return std::string(text);
  std::string result;
  cleaned.toUTF8String(result);
  return result;
}

}  // namespace lumeno::menu
