#pragma once
// What the user tells about themselves in the containing app's "About me" page: any of a first
// name, an age, a few interests and how they write. When any is given, openers and replies carry
// one sentence built from it ("About me: Sam, 29, likes climbing and jazz; writes short, lower
// case, no emoji."); Improve carries only how they write. All empty (the default) adds nothing.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/conversation_opener_type.h"
#include "platform/error.h"

namespace lumeno::prompt {

struct AboutMe {
  std::string name{};       // a first name
  std::string age{};        // a whole number in [kMinimumAge, kMaximumAge], as decimal digits
  std::string interests{};  // a few interests separated by commas: "climbing, jazz"
  std::string style{};      // how they write: "short, lower case, no emoji"

  bool isEmpty() const { return name.empty() && age.empty() && interests.empty() && style.empty(); }
  friend bool operator==(const AboutMe&, const AboutMe&) = default;
};

enum class AboutMeField { name, age, interests, style };

inline constexpr int kMinimumAge = 18;
inline constexpr int kMaximumAge = 120;
// The longest value of each field, in characters (grapheme clusters).
inline constexpr std::size_t kMaximumNameLength = 40;
inline constexpr std::size_t kMaximumInterestsLength = 200;
inline constexpr std::size_t kMaximumStyleLength = 200;

// "name", "age", "interests", "style": the field's word in messages.
std::string_view aboutMeFieldName(AboutMeField field);

// The value as it is stored: blanks around it trimmed. Refused with a sentence that says why:
// invalid UTF-8, a control character (line breaks and tabs included), more characters than the
// field allows, or an age that is not a whole number in range. "" is accepted: it clears the field.
platform::Result<std::string> checkAboutMeValue(AboutMeField field, std::string_view value);

// The interests in the order given: split at commas, each trimmed, empty ones dropped.
std::vector<std::string> interestList(std::string_view interests);

// The sentence for a prompt of `kind`: "" when nothing of `about` applies (all empty, or Improve
// without a style).
std::string aboutMeSentence(const AboutMe& about, catalogue::ConversationOpenerType kind);

}  // namespace lumeno::prompt
