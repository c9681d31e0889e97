#pragma once
// The containing app that ships the keyboard: its settings page, where the user chooses the output
// language (stored as "selectedLanguage" in the shared app-group suite, which the keyboard reads)
// how many suggestions to get and whether answers show as they are written, its "Default tone",
// "About me" (AboutMePage), "History" (HistoryPage) and "AI back end" (BackEndPage) pages, and its
// keyboard help page, which explains how to turn the keyboard and Full Access on.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/text_document_proxy.h"
#include "keyboard/shared_settings.h"
#include "platform/defaults_store.h"
#include "platform/error.h"
#include "prompt/tone.h"
#include "sim/about_me_page.h"
#include "sim/back_end_page.h"
#include "sim/focused_field_typing.h"
#include "sim/history_page.h"
#include "sim/screen.h"
#include "ui/view.h"

namespace lumeno::sim {

class ContainingApp {
 public:
  // `sharedSuite` is the app group's suite; `openURL` opens links (the phone's settings); `show`
  // shows one of the app's pages; `back` leaves the settings or help page for where it was
  // opened from; `redraw` asks for a new frame when a page changes by itself.
  ContainingApp(platform::DefaultsStore sharedSuite, std::unique_ptr<BackEndPage> backEnd,
                std::function<void(std::string_view)> openURL, std::function<void(Screen)> show,
                BackLink back, std::function<void()> redraw = {});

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

  // The tone of every answer until the keyboard's menu picks another ("Default tone"); none by
  // default.
  std::optional<prompt::Tone> defaultTone() const;
  platform::Result<void> setDefaultTone(std::optional<prompt::Tone> tone);

  // The state of the "AI back end" page.
  BackEndPage& backEnd() { return *backEnd_; }
  const BackEndPage& backEnd() const { return *backEnd_; }

  AboutMePage& aboutMe() { return aboutMe_; }
  HistoryPage& history() { return history_; }
  // What the History page copied last: the phone's pasteboard.
  const std::string& pasteboard() const { return pasteboard_; }

  // Whether a text field of the page on `screen` has focus: the phone's keyboard is up.
  bool isTyping(Screen screen) const;
  // Where the phone's keyboard types: the field with focus on the About me or AI back end page.
  host::TextDocumentProxy& textInput() { return typing_; }

  // Brings the pages up to date with settings another process changed; gives back whether any
  // changed.
  bool followStoredSettings();

  ui::View settingsPage();
  ui::View backEndPage();
  ui::View tonePage();
  ui::View aboutMePage();
  ui::View historyPage();
  ui::View helpPage();

 private:
  ui::View voiceSection();
  // The settings the pages read straight from the suite, as one text that changes with any of
  // them.
  std::string shownSettings() const;

  keyboard::SharedSettings settings_;  // the app group's suite
  AboutMePage aboutMe_;
  HistoryPage history_;
  std::string pasteboard_;
  std::unique_ptr<BackEndPage> backEnd_;
  std::function<void(std::string_view)> openURL_;
  std::function<void(Screen)> show_;
  BackLink back_;
  std::string shownSettings_;  // as last followed
  // Sends the keys to the About me page while one of its fields has focus, else to the back end.
  class Typing final : public host::TextDocumentProxy {
   public:
    explicit Typing(ContainingApp& app) : app_(&app) {}
    std::optional<std::string> documentContextBeforeInput() const override {
      return target().documentContextBeforeInput();
    }
    std::optional<std::string> documentContextAfterInput() const override {
      return target().documentContextAfterInput();
    }
    void insertText(std::string_view text) override { target().insertText(text); }
    void deleteBackward() override { target().deleteBackward(); }
    void adjustTextPositionByCharacterOffset(std::int64_t offset) override {
      target().adjustTextPositionByCharacterOffset(offset);
    }

   private:
    host::TextDocumentProxy& target() const {
      return app_->aboutMe_.focusedField() ? app_->aboutMe_.textInput()
                                           : app_->backEnd_->textInput();
    }
    ContainingApp* app_;
  } typing_{*this};
};

}  // namespace lumeno::sim
