/*
 * Checks the values a user gives for the about-me fields and turns stored values into the sentence
 * put into a prompt. checkAboutMeValue reads the value one UTF-8 sequence at a time, refusing
 * ill-formed bytes and control characters. It then trims spaces and either parses the age as a
 * number in range or counts grapheme clusters against the field's limit. aboutMeSentence joins the
 * name, the age, the comma-separated interests and the style into one sentence, keeping only the
 * style for the improve opener.
 */
#include "prompt/about_me.h"

#include <array>
#include <charconv>

#include "platform/unicode_text.h"

namespace lumeno::prompt {

namespace {

// Only the space is trimmed: tabs and line breaks are refused as control characters before
// trimming.
constexpr std::string_view kBlanks = " ";

std::string_view trimmed(std::string_view text) {
  const auto start = text.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(kBlanks) - start + 1);
}

// The first code point of `text` (well-formed, at least one byte).
char32_t firstCodePoint(std::string_view text, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (length == 1) return byte(0);
  // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. "é" as C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
  char32_t point = byte(0) & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) point = (point << 6) | (byte(i) & 0x3F);
  return point;
}

// C0 controls (line breaks and tabs too), DEL and the C1 controls: a stored value is one line of
// plain text inside a sentence of the prompt.
bool isControl(char32_t point) {
  return point < 0x20 || (point >= 0x7F && point <= 0x9F);
}

std::size_t maximumLength(AboutMeField field) {
  switch (field) {
    case AboutMeField::name:
      return kMaximumNameLength;
    case AboutMeField::interests:
      return kMaximumInterestsLength;
    case AboutMeField::style:
      return kMaximumStyleLength;
    case AboutMeField::age:
      // A non-empty age is checked as a number before any length check, so this limit only meets
      // an empty one.
      return 3;
  }
  return 0;
}

platform::Error refused(AboutMeField field, const std::string& why) {
  // The error code is the field's enum value plus one, so no field gets code 0.
  return {"AboutMe", static_cast<std::int64_t>(field) + 1,
          "The " + std::string(aboutMeFieldName(field)) + " " + why};
}

std::string withoutFinalStop(std::string_view text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.remove_suffix(1);
  return std::string(text);
}

// "climbing", "climbing and jazz", "climbing, jazz and films".
std::string spokenList(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

}  // namespace

std::string_view aboutMeFieldName(AboutMeField field) {
  constexpr std::array<std::string_view, 4> kNames = {"name", "age", "interests", "style"};
  // Indexed by the enum value, so this order must match the enum's.
  return kNames[static_cast<std::size_t>(field)];
}

platform::Result<std::string> checkAboutMeValue(AboutMeField field, std::string_view value) {
  for (std::size_t at = 0; at < value.size();) {
    const std::size_t length = platform::utf8SequenceLength(value.substr(at));
    if (length == 0) return std::unexpected(refused(field, "is not valid UTF-8 text."));
    if (isControl(firstCodePoint(value.substr(at), length))) {
      return std::unexpected(
          refused(field, "may not hold control characters such as line breaks or tabs."));
    }
    at += length;
  }
  // Trimming comes after the checks, so spaces inside the value are kept.
  const std::string_view kept = trimmed(value);
  if (field == AboutMeField::age && !kept.empty()) {
    int age = 0;
    const auto [end, error] = std::from_chars(kept.data(), kept.data() + kept.size(), age);
    // A trailing non-digit such as "12a" fails on `end`; "007" parses to 7.
    if (error != std::errc() || end != kept.data() + kept.size() || age < kMinimumAge ||
        age > kMaximumAge) {
      return std::unexpected(refused(field, "is a whole number from " +
                                                std::to_string(kMinimumAge) + " to " +
                                                std::to_string(kMaximumAge) + "."));
    }
    return std::to_string(age);  // without leading zeros
  }
  const std::size_t limit = maximumLength(field);
  // Counts clusters, not bytes, so "é" written as "e" plus U+0301 counts as one character.
  if (platform::graphemeCount(kept) > limit) {
    return std::unexpected(
        refused(field, "is longer than " + std::to_string(limit) + " characters."));
  }
  return std::string(kept);
}

std::vector<std::string> interestList(std::string_view interests) {
  std::vector<std::string> items;
  while (true) {
    const auto comma = interests.find(',');
    // Empty items are dropped: "climbing, ,jazz," gives {"climbing", "jazz"}.
    if (auto item = trimmed(interests.substr(0, comma)); !item.empty()) items.emplace_back(item);
    if (comma == std::string_view::npos) break;
    interests.remove_prefix(comma + 1);
  }
  return items;
}

std::string aboutMeSentence(const AboutMe& about, catalogue::ConversationOpenerType kind) {
  const bool styleOnly = kind == catalogue::ConversationOpenerType::improve;
  std::vector<std::string> parts;
  if (!styleOnly) {
    if (!about.name.empty()) parts.push_back(about.name);
    if (!about.age.empty()) {
      // A bare number reads as an age beside a name only.
      parts.push_back(about.name.empty() ? about.age + " years old" : about.age);
    }
    if (auto interests = interestList(about.interests); !interests.empty()) {
      parts.push_back("likes " + spokenList(interests));
    }
  }
  std::string style = withoutFinalStop(about.style);
  // Nothing to say gives an empty string rather than a bare "About me: .".
  if (parts.empty() && style.empty()) return "";

  std::string sentence = "About me: ";
  for (std::size_t i = 0; i < parts.size(); ++i) sentence += (i > 0 ? ", " : "") + parts[i];
  // Name "Ana", age "30" and style "short" give "About me: Ana, 30; writes short."; with the
  // improve opener only "About me: writes short." remains.
  if (!style.empty()) sentence += (parts.empty() ? "writes " : "; writes ") + style;
  return sentence + ".";
}

}  // namespace lumeno::prompt
