/*
 * Reads and writes the keyboard's shared preferences through one DefaultsStore handle opened on
 * the shared suite. Each getter reads one key and falls back to a fixed default when the key is
 * absent or holds another value. Each setter checks its input where a rule exists, then writes,
 * and passes the store's error back unchanged. Clearing an optional value removes its key rather
 * than storing an empty one.
 */
#include "keyboard/shared_settings.h"

#include <array>

namespace lumeno::keyboard {

namespace {
// Per-card counter key: digest "ab12" gives "ab12_count".
std::string countKey(std::string_view digest) {
  return std::string(digest) + "_count";
}

std::string_view aboutMeKey(prompt::AboutMeField field) {
  switch (field) {
    case prompt::AboutMeField::name:
      return kAboutMeNameKey;
    case prompt::AboutMeField::age:
      return kAboutMeAgeKey;
    case prompt::AboutMeField::interests:
      return kAboutMeInterestsKey;
    case prompt::AboutMeField::style:
      return kAboutMeStyleKey;
  }
  // Reached only by a value outside the four listed fields; it maps to the name key.
  return kAboutMeNameKey;
}

// The order in which aboutMe reads the fields and clearAboutMe removes them.
constexpr std::array kAboutMeFields = {prompt::AboutMeField::name, prompt::AboutMeField::age,
                                       prompt::AboutMeField::interests,
                                       prompt::AboutMeField::style};
}  // namespace

platform::Result<SharedSettings> SharedSettings::open() {
  auto store = platform::DefaultsStore::open(platform::DefaultsStore::kSharedSuite);
  // A failure to open the suite is passed on as it is.
  if (!store) return std::unexpected(store.error());
  return SharedSettings(*std::move(store));
}

std::string SharedSettings::selectedLanguage() const {
  return store_.text(kSelectedLanguageKey).value_or(std::string(kDefaultLanguage));
}

std::string SharedSettings::dismissKeys() const {
  return store_.text(kDismissKeysKey).value_or("");
}

platform::Result<void> SharedSettings::setDismissKeys(std::string_view keys) {
  return store_.setText(kDismissKeysKey, keys);
}

std::int64_t SharedSettings::shownCount(std::string_view digest) const {
  return store_.integer(countKey(digest)).value_or(0);
}

platform::Result<void> SharedSettings::setShownCount(std::string_view digest, std::int64_t count) {
  return store_.setInteger(countKey(digest), count);
}

int SharedSettings::suggestionCount() const {
  // The optional read equals 3 only when the key exists and holds 3; absent, 2 or 5 all read as 1.
  return store_.integer(kSuggestionCountKey) == kSeveralSuggestions ? kSeveralSuggestions
                                                                    : kSingleSuggestion;
}

platform::Result<void> SharedSettings::setSuggestionCount(int count) {
  if (count != kSingleSuggestion && count != kSeveralSuggestions) {
    // Nothing is written on refusal; for 2 the message reads "Suggestions are 1 or 3, not 2."
    return platform::fail("SharedSettings", 1,
                          "Suggestions are 1 or 3, not " + std::to_string(count) + ".");
  }
  return store_.setInteger(kSuggestionCountKey, count);
}

bool SharedSettings::showAnswersAsWritten() const {
  // A stored 0, a stored 2 or a missing key all read as off.
  return store_.integer(kShowAnswersAsWrittenKey) == 1;
}

platform::Result<void> SharedSettings::setShowAnswersAsWritten(bool isOn) {
  return store_.setInteger(kShowAnswersAsWrittenKey, isOn ? 1 : 0);
}

bool SharedSettings::readsSpeakersFromBubbles() const {
  return store_.integer(kReadsSpeakersFromBubblesKey) == 1;
}

platform::Result<void> SharedSettings::setReadsSpeakersFromBubbles(bool isOn) {
  return store_.setInteger(kReadsSpeakersFromBubblesKey, isOn ? 1 : 0);
}

std::optional<prompt::Tone> SharedSettings::defaultTone() const {
  const auto name = store_.text(kDefaultToneKey);
  // A missing key gives no tone; a stored name gives whatever parseTone returns for it.
  return name ? prompt::parseTone(*name) : std::nullopt;
}

platform::Result<void> SharedSettings::setDefaultTone(std::optional<prompt::Tone> tone) {
  if (!tone) {
    // Removing rather than writing "" keeps the key absent, so defaultTone reads no tone.
    auto removed = store_.remove(kDefaultToneKey);
    if (!removed) return std::unexpected(removed.error());
    return {};
  }
  return store_.setText(kDefaultToneKey, prompt::toneName(*tone));
}

prompt::AboutMe SharedSettings::aboutMe() const {
  prompt::AboutMe about;
  for (const auto field : kAboutMeFields) {
    const auto stored = store_.text(aboutMeKey(field));
    if (!stored) continue;
    // Values are checked again on read, and the checked form, not the raw stored text, goes into
    // the result.
    auto checked = prompt::checkAboutMeValue(field, *stored);
    if (!checked) continue;
    switch (field) {
      case prompt::AboutMeField::name:
        about.name = *std::move(checked);
        break;
      case prompt::AboutMeField::age:
        about.age = *std::move(checked);
        break;
      case prompt::AboutMeField::interests:
        about.interests = *std::move(checked);
        break;
      case prompt::AboutMeField::style:
        about.style = *std::move(checked);
        break;
    }
  }
  return about;
}

platform::Result<void> SharedSettings::setAboutMe(prompt::AboutMeField field,
                                                  std::string_view value) {
  auto checked = prompt::checkAboutMeValue(field, value);
  if (!checked) return std::unexpected(checked.error());
  // The check runs first, so a value that checks to empty removes the key instead of being stored.
  if (checked->empty()) {
    auto removed = store_.remove(aboutMeKey(field));
    if (!removed) return std::unexpected(removed.error());
    return {};
  }
  return store_.setText(aboutMeKey(field), *checked);
}

platform::Result<void> SharedSettings::clearAboutMe() {
  for (const auto field : kAboutMeFields) {
    // Stops at the first failed removal, leaving the fields after it in place.
    if (auto removed = store_.remove(aboutMeKey(field)); !removed) {
      return std::unexpected(removed.error());
    }
  }
  return {};
}

}  // namespace lumeno::keyboard
