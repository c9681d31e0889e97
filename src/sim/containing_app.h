#pragma once
// The containing app that ships the keyboard: its settings page, where the user chooses the output
// language (stored as "selectedLanguage" in the shared app-group suite, which the keyboard reads)
// how many suggestions to get and whether answers show as they are written, its "AI back end" page
// (BackEndPage), and its keyboard help page, which explains how to turn the keyboard and Full
// Access on.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "keyboard/shared_settings.h"
#include "platform/defaults_store.h"
#include "platform/error.h"
#include "sim/back_end_page.h"
#include "sim/screen.h"
#include "ui/view.h"

namespace lumeno::sim {

class ContainingApp {
 public:
  // `sharedSuite` is the app group's suite; `openURL` opens links (the phone's settings); `show`
  // shows one of the app's pages, or the chat when the user leaves the app.
  ContainingApp(platform::DefaultsStore sharedSuite, std::unique_ptr<BackEndPage> backEnd,
                std::function<void(std::string_view)> openURL, std::function<void(Screen)> show);

  // The language the keyboard will write in: the stored one, "English" when none is stored.
  std::string selectedLanguage() const;
  // Stores `language`, one of the catalogue's supported languages; anything else is refused.
  platform::Result<void> selectLanguage(std::string_view language);
  // Puts back what was stored before (none: removes the key).
  platform::Result<void> restoreLanguage(const std::optional<std::string>& stored);
  std::optional<std::string> storedLanguage() const;

  // How many suggestions the keyboard asks for: 1 or 3 (keyboard::SharedSettings).
  int suggestionCount() const;
  platform::Result<void> setSuggestionCount(int count);
  // Whether the keyboard writes answers into the field as they arrive ("Show answers as they
  // are written"); off by default.
  bool showAnswersAsWritten() const;
  platform::Result<void> setShowAnswersAsWritten(bool isOn);
  // Whether the keyboard tells a chat screenshot's speakers by its bubbles ("Read speakers from
  // chat bubbles"); off by default.
  bool readsSpeakersFromBubbles() const;
  platform::Result<void> setReadsSpeakersFromBubbles(bool isOn);

  // The state of the "AI back end" page.
  BackEndPage& backEnd() { return *backEnd_; }
  const BackEndPage& backEnd() const { return *backEnd_; }

  ui::View settingsPage();
  ui::View backEndPage();
  ui::View helpPage();

 private:
  keyboard::SharedSettings settings_;  // the app group's suite
  std::unique_ptr<BackEndPage> backEnd_;
  std::function<void(std::string_view)> openURL_;
  std::function<void(Screen)> show_;
};

}  // namespace lumeno::sim
