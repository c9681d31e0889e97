#pragma once
// The settings the keyboard shares with the containing app, in the app-group suite
// "group.corvel.tavish.lumeno.common". Nothing registers defaults: a missing (or mistyped) key
// reads as the default given here. Each user opens its own handle; a value written by either side
// is seen by the other at once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/defaults_store.h"
#include "platform/error.h"
#include "prompt/about_me.h"
#include "prompt/tone.h"

namespace lumeno::keyboard {

inline constexpr std::string_view kSelectedLanguageKey = "selectedLanguage";
inline constexpr std::string_view kDismissKeysKey = "dismissKeys";
inline constexpr std::string_view kDefaultLanguage = "English";
// How many suggestions a generation asks for: 1 (the default) or 3, set in the containing app.
inline constexpr std::string_view kSuggestionCountKey = "suggestionCount";
inline constexpr int kSingleSuggestion = 1;
inline constexpr int kSeveralSuggestions = 3;
// Whether answers are written into the field as the model writes them (the containing app's
// "Show answers as they are written"): the integer 1 for on; off when absent.
inline constexpr std::string_view kShowAnswersAsWrittenKey = "showAnswersAsWritten";
// Whether a chat screenshot's speakers are told by its bubbles (the containing app's "Read
// speakers from chat bubbles"): the integer 1 for on; off when absent.
inline constexpr std::string_view kReadsSpeakersFromBubblesKey = "readsSpeakersFromBubbles";
// The containing app's "Default tone": a tone's name ("flirty"); no tone when absent.
inline constexpr std::string_view kDefaultToneKey = "defaultTone";
// The containing app's "About me", one text each; a field not given is absent.
inline constexpr std::string_view kAboutMeNameKey = "aboutMeName";
inline constexpr std::string_view kAboutMeAgeKey = "aboutMeAge";
inline constexpr std::string_view kAboutMeInterestsKey = "aboutMeInterests";
inline constexpr std::string_view kAboutMeStyleKey = "aboutMeStyle";

class SharedSettings {
 public:
  // Opens the shared suite under the data directory.
  static platform::Result<SharedSettings> open();
  explicit SharedSettings(platform::DefaultsStore store) : store_(std::move(store)) {}

  // The output language set by the containing app; "English" when absent.
  std::string selectedLanguage() const;
  // Digests of the explanation texts no longer shown, joined by ";"; "" when absent.
  std::string dismissKeys() const;
  platform::Result<void> setDismissKeys(std::string_view keys);
  // How often the explanation card with `digest` was shown, under "<digest>_count"; 0 when absent.
  std::int64_t shownCount(std::string_view digest) const;
  platform::Result<void> setShownCount(std::string_view digest, std::int64_t count);
  // 1 or 3; any other stored value reads as 1.
  int suggestionCount() const;
  // Refuses anything but 1 and 3.
  platform::Result<void> setSuggestionCount(int count);
  // Off unless the stored value is 1.
  bool showAnswersAsWritten() const;
  platform::Result<void> setShowAnswersAsWritten(bool isOn);
  // Off unless the stored value is 1.
  bool readsSpeakersFromBubbles() const;
  platform::Result<void> setReadsSpeakersFromBubbles(bool isOn);
  // The tone of every answer until the menu picks another; none unless a tone's name is stored.
  std::optional<prompt::Tone> defaultTone() const;
  // None removes the key.
  platform::Result<void> setDefaultTone(std::optional<prompt::Tone> tone);
  // What the user told about themselves. A stored value that checkAboutMeValue refuses (written
  // by other means) reads as not given.
  prompt::AboutMe aboutMe() const;
  // Stores the checked value; "" removes the field. A refused value changes nothing.
  platform::Result<void> setAboutMe(prompt::AboutMeField field, std::string_view value);
  platform::Result<void> clearAboutMe();

  platform::DefaultsStore& store() { return store_; }
  const platform::DefaultsStore& store() const { return store_; }

 private:
  platform::DefaultsStore store_;
};

}  // namespace lumeno::keyboard
