#include "menu/host_field_state.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>

#include "platform/unicode_text.h"

namespace lumeno::menu {

namespace {

// Ill-formed bytes read as U+FFFD, which is not white space.
icu::UnicodeString decoded(std::string_view text) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

}  // namespace

HostFieldState readHostFieldState(const host::TextDocumentProxy& proxy) {
  return {proxy.documentContextBeforeInput().value_or(""),
          proxy.documentContextAfterInput().value_or("")};
}

bool isBlank(std::string_view text) {
  const icu::UnicodeString units = decoded(text);
  for (std::int32_t i = 0; i < units.length(); i = units.moveIndex32(i, 1)) {
    if (!u_isUWhiteSpace(units.char32At(i))) return false;
  }
  return true;
}

bool needsSeparatingSpace(std::string_view before) {
  if (before.empty()) return false;
  // A code point is at most 4 bytes: the last ones hold the last character whole.
  const icu::UnicodeString tail =
      decoded(before.substr(before.size() - std::min<std::size_t>(before.size(), 4)));
  return !u_isUWhiteSpace(tail.char32At(tail.moveIndex32(tail.length(), -1)));
}

bool needsSpaceAfter(std::string_view after) {
  if (after.empty()) return false;
  // A code point is at most 4 bytes: the first ones hold the first character whole.
  const icu::UnicodeString head = decoded(after.substr(0, std::min<std::size_t>(after.size(), 4)));
  const UChar32 first = head.char32At(0);
  if (u_isUWhiteSpace(first)) return false;
  switch (u_charType(first)) {
    case U_OTHER_PUNCTUATION:  // . , ! ? ; : and the like
    case U_END_PUNCTUATION:    // ) ] }
    case U_FINAL_PUNCTUATION:  // a closing quote
    case U_DASH_PUNCTUATION:
      return false;
    default:
      return true;
  }
}

void rewriteHostField(host::TextDocumentProxy& proxy, const HostFieldState& current,
                      const HostFieldState& wanted) {
  const auto afterCount = static_cast<std::int64_t>(platform::graphemeCount(current.after));
  if (afterCount > 0) proxy.adjustTextPositionByCharacterOffset(afterCount);
  const std::size_t count = platform::graphemeCount(current.text());
  for (std::size_t i = 0; i < count; ++i) proxy.deleteBackward();
  proxy.insertText(wanted.text());
  const auto wantedAfter = static_cast<std::int64_t>(platform::graphemeCount(wanted.after));
  if (wantedAfter > 0) proxy.adjustTextPositionByCharacterOffset(-wantedAfter);
}

}  // namespace lumeno::menu
