#include "keyboard/shared_settings.h"

namespace lumeno::keyboard {

namespace {
std::string countKey(std::string_view digest) {
  return std::string(digest) + "_count";
}
}  // namespace

platform::Result<SharedSettings> SharedSettings::open() {
  auto store = platform::DefaultsStore::open(platform::DefaultsStore::kSharedSuite);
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
  return store_.integer(kSuggestionCountKey) == kSeveralSuggestions ? kSeveralSuggestions
                                                                    : kSingleSuggestion;
}

platform::Result<void> SharedSettings::setSuggestionCount(int count) {
  if (count != kSingleSuggestion && count != kSeveralSuggestions) {
    return platform::fail("SharedSettings", 1,
                          "Suggestions are 1 or 3, not " + std::to_string(count) + ".");
  }
  return store_.setInteger(kSuggestionCountKey, count);
}

bool SharedSettings::showAnswersAsWritten() const {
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

}  // namespace lumeno::keyboard
