/*
 * Implements the containing app's settings pages on top of keyboard::SharedSettings, the shared
 * suite the keyboard also reads. Getters and setters forward straight to that suite, and setters
 * return its Result. Pages are rebuilt as ui::View trees on each call; their row closures capture
 * `this`, write the store, and use `show_` to change screens. followStoredSettings polls the
 * sub-pages and compares a one-line summary of the shown settings, so changes made by another
 * process are noticed.
 */
#include "sim/containing_app.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "catalogue/global_data.h"
#include "keyboard/application.h"
#include "keyboard/shared_settings.h"
#include "sim/app_page.h"
#include "sim/grouped_list.h"
#include "sim/phone_colors.h"
#include "ui/views.h"

namespace lumeno::sim {

// Members are built in the header's declaration order. settings_ comes first, so aboutMe_ and
// history_ can take it, and shownSettings_ comes last, so its summary reads settings_ and history_
// once both exist. History's copy callback only writes pasteboard_ later, when the user copies.
ContainingApp::ContainingApp(platform::DefaultsStore sharedSuite,
                             std::unique_ptr<BackEndPage> backEnd,
                             std::function<void(std::string_view)> openURL,
                             std::function<void(Screen)> show, BackLink back,
                             std::function<void()> redraw)
    : settings_(std::move(sharedSuite)),
      aboutMe_(settings_),
      history_(
          settings_, [this](std::string text) { pasteboard_ = std::move(text); },
          std::move(redraw)),
      backEnd_(std::move(backEnd)),
      openURL_(std::move(openURL)),
      show_(std::move(show)),
      back_(std::move(back)),
      shownSettings_(shownSettings()) {}

// Empty when the key is absent, unlike selectedLanguage. A caller can keep this value and later
// hand it to restoreLanguage to undo a selection.
std::optional<std::string> ContainingApp::storedLanguage() const {
  return settings_.store().text(keyboard::kSelectedLanguageKey);
}

std::string ContainingApp::selectedLanguage() const {
  return storedLanguage().value_or(std::string(keyboard::kDefaultLanguage));
}

// The match is exact and case-sensitive. If the list held only "English", then "english" would
// fail with code 1 in domain "ContainingApp", and nothing would be written.
platform::Result<void> ContainingApp::selectLanguage(std::string_view language) {
  const auto& languages = catalogue::GlobalData::shared().supportedLanguages;
  if (std::ranges::find(languages, language) == languages.end()) {
    std::string message = "\"";
    message.append(language).append("\" is not a supported language");
    return platform::fail("ContainingApp", 1, std::move(message));
  }
  return settings_.store().setText(keyboard::kSelectedLanguageKey, language);
}

// A stored value is written back without the supported-language check. Otherwise the key is
// removed, and remove's success value is dropped so only its error carries over.
platform::Result<void> ContainingApp::restoreLanguage(const std::optional<std::string>& stored) {
  if (stored) return settings_.store().setText(keyboard::kSelectedLanguageKey, *stored);
  auto removed = settings_.store().remove(keyboard::kSelectedLanguageKey);
  if (!removed) return std::unexpected(removed.error());
  return {};
}

// Each accessor below goes to settings_ on every call, so a page built now shows what the suite
// holds now.
int ContainingApp::suggestionCount() const {
  return settings_.suggestionCount();
}

platform::Result<void> ContainingApp::setSuggestionCount(int count) {
  return settings_.setSuggestionCount(count);
}

bool ContainingApp::showAnswersAsWritten() const {
  return settings_.showAnswersAsWritten();
}

platform::Result<void> ContainingApp::setShowAnswersAsWritten(bool isOn) {
  return settings_.setShowAnswersAsWritten(isOn);
}

bool ContainingApp::readsSpeakersFromBubbles() const {
  return settings_.readsSpeakersFromBubbles();
}

platform::Result<void> ContainingApp::setReadsSpeakersFromBubbles(bool isOn) {
  return settings_.setReadsSpeakersFromBubbles(isOn);
}

std::optional<prompt::Tone> ContainingApp::defaultTone() const {
  return settings_.defaultTone();
}

platform::Result<void> ContainingApp::setDefaultTone(std::optional<prompt::Tone> tone) {
  return settings_.setDefaultTone(tone);
}

// Each boolean is one character with no separator. For language L, 3 suggestions, answers shown as
// written, bubbles off, history on and no tone, the result is "L|3|101|". Any change to one of
// these values changes the string.
std::string ContainingApp::shownSettings() const {
  const auto tone = defaultTone();
  return selectedLanguage() + '|' + std::to_string(suggestionCount()) + '|' +
         (showAnswersAsWritten() ? '1' : '0') + (readsSpeakersFromBubbles() ? '1' : '0') +
         (history_.isOn() ? '1' : '0') + '|' +
         (tone ? std::string(prompt::toneName(*tone)) : std::string());
}

bool ContainingApp::followStoredSettings() {
  // All three followStore calls run before the results are combined. Putting them inside the `||`
  // would short-circuit and leave later pages stale.
  const bool backEndChanged = backEnd_->followStore();
  const bool aboutMeChanged = aboutMe_.followStore();
  const bool historyChanged = history_.followStore();
  std::string shown = shownSettings();
  const bool settingsChanged = shown != shownSettings_;
  // The summary is saved even when unchanged, so the next call compares against this one.
  shownSettings_ = std::move(shown);
  return backEndChanged || aboutMeChanged || historyChanged || settingsChanged;
}

// Only the back end and About me pages have text fields. Every other screen reports false, and the
// phone's keyboard stays down.
bool ContainingApp::isTyping(Screen screen) const {
  switch (screen) {
    case Screen::containingBackEnd:
      return backEnd_->focusedField().has_value();
    case Screen::containingAboutMe:
      return aboutMe_.focusedField().has_value();
    default:
      return false;
  }
}

ui::View ContainingApp::voiceSection() {
  const auto tone = defaultTone();
  return groupedSection(
      "YOUR VOICE",
      {linkRow(
           "Default tone", [this] { show_(Screen::containingTone); }, "settings.tone",
           tone ? std::string(prompt::toneLabel(*tone)) : "None"),
       linkRow(
           "About me",
           [this] {
             // Reopen runs before the screen switch, so the page shows its current state when it
             // appears.
             aboutMe_.reopen();
             show_(Screen::containingAboutMe);
           },
           "settings.aboutMe", aboutMe_.summary()),
       linkRow(
           "History",
           [this] {
             // Opening History before showing it lets the page load its entries first.
             history_.open();
             show_(Screen::containingHistory);
           },
           "settings.history")},
      "The tone every answer starts in, what openers and replies may say about you, and the "
      "answers you kept.");
}

ui::View ContainingApp::tonePage() {
  const auto selected = defaultTone();
  // "None" is checked only when no default tone is stored. The setter's result is discarded, so a
  // failed write simply leaves the old check mark at the next build.
  std::vector<ui::View> rows{checkRow(
      "None", !selected, [this] { (void)setDefaultTone(std::nullopt); }, "tone.none")};
  for (const prompt::Tone tone : prompt::kTones) {
    rows.push_back(checkRow(
        std::string(prompt::toneLabel(tone)), selected == tone,
        [this, tone] { (void)setDefaultTone(tone); },
        "tone." + std::string(prompt::toneName(tone))));
  }
  // Back goes to settings itself rather than to back_, because this page is only reached from the
  // settings page.
  return settingsSubpage(
      "Default tone",
      {groupedSection("TONE", std::move(rows),
                      "Every answer is written in this tone until you pick "
                      "another on the keyboard's answer row.")},
      [this] { show_(Screen::containingSettings); }, "containingTone");
}

ui::View ContainingApp::aboutMePage() {
  return aboutMe_.body([this] { show_(Screen::containingSettings); });
}

ui::View ContainingApp::historyPage() {
  return history_.body([this] { show_(Screen::containingSettings); });
}

ui::View ContainingApp::settingsPage() {
  const std::string selected = selectedLanguage();
  std::vector<ui::View> rows;
  // The default first, then the others in alphabetical order, as a phone lists languages.
  auto languages = catalogue::GlobalData::shared().supportedLanguages;
  // Sorting a copy leaves the shared catalogue's order alone. With "English" as the default,
  // {"Spanish", "English", "French"} becomes English, French, Spanish.
  std::ranges::sort(languages, [](const std::string& a, const std::string& b) {
    const bool aFirst = a == keyboard::kDefaultLanguage;
    const bool bFirst = b == keyboard::kDefaultLanguage;
    // The result is true only when `a` alone is the default. Two defaults compare equal, and the
    // rest compare by std::string `<`, which is byte order.
    return aFirst != bFirst ? aFirst : a < b;
  });
  for (const auto& language : languages) {
    rows.push_back(checkRow(
        language, language == selected, [this, language] { (void)selectLanguage(language); },
        "language." + language));
  }
  std::vector<ui::View> suggestionRows;
  // A row is checked by equality with the stored count. A stored count that matches neither
  // constant leaves both rows unchecked.
  for (int count : {keyboard::kSingleSuggestion, keyboard::kSeveralSuggestions}) {
    suggestionRows.push_back(checkRow(
        std::to_string(count), count == suggestionCount(),
        [this, count] { (void)setSuggestionCount(count); },
        "suggestions." + std::to_string(count)));
  }
  // Unlike the subpages, the settings page's Back uses back_, so it returns to wherever the app
  // was opened from.
  return appPage(
             "Lumeno",
             ui::ScrollView(
                 ui::VStack(
                     {groupedSection("SUGGESTIONS", std::move(suggestionRows),
                                     "With 3, the keyboard offers three to pick from."),
                      groupedSection(
                          "",
                          {switchRow(
                              "Show answers as they are written", showAnswersAsWritten(),
                              [this] { (void)setShowAnswersAsWritten(!showAnswersAsWritten()); },
                              "settings.stream")},
                          "Words appear in the message as the model writes "
                          "them, and Stop keeps what is there."),
                      groupedSection(
                          "",
                          {switchRow(
                              "Read speakers from chat bubbles", readsSpeakersFromBubbles(),
                              [this] {
                                (void)setReadsSpeakersFromBubbles(!readsSpeakersFromBubbles());
                              },
                              "settings.bubbles")},
                          "A chat screenshot's lines are hers or yours by the "
                          "bubble they sit in; the rest of the screen is left out."),
                      voiceSection(),
                      groupedSection(
                          "",
                          {linkRow(
                              "AI back end",
                              [this] {
                                // Reopen runs before showing, like About me. The row's detail
                                // reads "Not saved" while the page holds unsaved edits, and the
                                // choice summary otherwise.
                                backEnd_->reopen();
                                show_(Screen::containingBackEnd);
                              },
                              "settings.backEnd",
                              backEnd_->hasUnsavedChanges() ? "Not saved"
                                                            : backEnd_->choiceSummary())},
                          "Who writes the suggestions: sample texts, or a "
                          "model on a server you choose."),
                      groupedSection("OUTPUT LANGUAGE", std::move(rows),
                                     "Lumeno writes its suggestions in this language."),
                      groupedSection(
                          "", {linkRow(
                                  "Keyboard Help", [this] { openURL_("lumeno://keyboardfaq"); },
                                  "settings.help")})},
                     {.spacing = 24}) |
                 ui::padding({.bottom = 24})),
             back_.go, backTitle(back_.target())) |
         ui::id("containingSettings");
}

ui::View ContainingApp::backEndPage() {
  return backEnd_->body([this] { show_(Screen::containingSettings); });
}

ui::View ContainingApp::helpPage() {
  // Each step's text gets the same body font and primary color, so the three instructions look
  // alike.
  const auto step = [](std::string text) {
    return ui::Text(std::move(text)) | ui::font(ui::Font::body()) |
           ui::foreground(ui::Color::primary()) | ui::lineLimit(0);
  };
  // Like the settings page, help leaves through back_ and is titled after where it was opened
  // from. Its button hands the settings URL to openURL_.
  return appPage("Keyboard Help",
                 ui::VStack({step("1. Open Settings, then Keyboards, and turn on Lumeno."),
                             step("2. Turn on Allow Full Access: Lumeno needs it to reach its "
                                  "writing service."),
                             step("3. In any chat, switch to Lumeno with the globe key."),
                             ui::Button(ui::Text("Open Settings") | ui::font(ui::Font::body()) |
                                            ui::foreground(colors::tint()),
                                        [this] { openURL_(keyboard::kOpenSettingsURLString); }) |
                                 ui::id("help.openSettings")},
                            {.alignment = ui::Alignment::leading, .spacing = 12}) |
                     ui::padding(),
                 back_.go, backTitle(back_.target())) |
         ui::id("containingHelp");
}

}  // namespace lumeno::sim
