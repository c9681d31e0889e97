/*
 * Runs the whole simulated phone, a Device driven through a Driver that taps, types and settles,
 * on a virtual-time RunLoop, and checks screens, when the keyboard extension exists, stored
 * settings, the photo picker and library, and the status JSON told beside the phone. The fixture
 * constructor empties the shared defaults suite so no test inherits settings; tests then write
 * that suite through SharedSettings, UpstreamSettings or DefaultsStore to act as another process.
 * start() wraps the given menu services so every menu draws from the fixture's seeded random,
 * drops the driver and device, creates a new device with a driver over it, and settles. Timed
 * behaviour (notices, key repeat, status refresh) is checked by advancing the virtual loop by
 * exact amounts.
 */
#include "sim/device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/completion_setup.h"
#include "app/saved_back_end_store.h"
#include "catalogue/feature.h"
#include "catalogue/global_data.h"
#include "fakes/noise_jpeg.h"
#include "fakes/scripted_http_server.h"
#include "keyboard/answer_history.h"
#include "keyboard/shared_settings.h"
#include "keyboard/typing_keyboard.h"
#include "menu/menu_view.h"
#include "platform/console.h"
#include "platform/defaults_store.h"
#include "platform/random.h"
#include "platform/run_loop.h"
#include "platform/sha256.h"
#include "proxy/upstream_settings.h"
#include "sim/driver.h"
#include "ui/node.h"

namespace lumeno::sim {
namespace {

using List = std::vector<std::string>;

class DeviceTest : public ::testing::Test {
 protected:
  // An open failure is reported but does not stop the test, and the result of removeAll is
  // ignored.
  DeviceTest() {
    auto shared = platform::DefaultsStore::open(platform::DefaultsStore::kSharedSuite);
    EXPECT_TRUE(shared.has_value());
    if (shared) (void)shared->removeAll();
  }

  void start(DeviceOptions options = {}) {
    // The caller's factory is moved into the wrapper and called first, if given; only random is
    // then overridden, so menu choices repeat run to run.
    options.menuServices = [this, given = std::move(options.menuServices)] {
      auto services = given ? given() : menu::MenuServices{};
      services.random = &random_;
      return services;
    };
    // The driver is built over the device, so it is dropped before the device it refers to.
    driver_.reset();
    device_.reset();
    auto made = Device::create(loop_, std::move(options));
    ASSERT_TRUE(made.has_value()) << made.error();
    device_ = *std::move(made);
    driver_ = std::make_unique<Driver>(*device_);
    // Settling renders the first frame, so taps can find their targets at once.
    driver_->settle();
  }
  void tap(const std::string& labelOrId) {
    auto tapped = driver_->tap(labelOrId);
    ASSERT_TRUE(tapped.has_value()) << tapped.error() << "\n" << driver_->outline();
  }

  // Starts the phone on `backEnd`, asks for a joke and waits until the keyboard shows its server
  // error; `statuses` gets every status told beside the phone.
  void failAJoke(completion::NetworkManager& manager, BackEndStore& backEnd,
                 std::vector<nlohmann::json>& statuses) {
    // Only the network manager is passed in, and the given store is the device's back end, so a
    // failing upstream in the store reaches the keyboard's menu.
    start({.menuServices = [m = &manager] { return menu::MenuServices{.networkManager = m}; },
           .backEnd = &backEnd});
    device_->setStatusObserver(
        [told = &statuses](const nlohmann::json& status) { told->push_back(status); });
    device_->setFrameObserver([](const nlohmann::json&) {});
    tap("chat.field");
    // These three taps walk the menu to a random joke, which sends one completion request.
    for (const char* title : {"Openers", "Whip Up a Witty Joke", "Random Joke"}) tap(title);
    // The caption is waited for on the loop for up to 30 seconds, so the statuses recorded by then
    // include the failure.
    ASSERT_TRUE(driver_->runUntil(
        [&] { return driver_->outline().find(menu::kServerErrorText) != std::string::npos; },
        std::chrono::seconds(30)));
    ASSERT_FALSE(statuses.empty());
  }

  platform::RunLoop loop_{platform::RunLoop::Time::virtualTime};
  // A fixed seed makes the random joke and other menu choices the same in every run.
  platform::SeededRandom random_{3};
  std::unique_ptr<Device> device_;
  std::unique_ptr<Driver> driver_;
};

TEST_F(DeviceTest, TheKeyboardComesAndGoesWithTheFieldsFocus) {
  start({.hostText = "Hi"});
  // With the field not focused there is no keyboard controller and no key on screen.
  EXPECT_EQ(device_->keyboardController(), nullptr);
  EXPECT_FALSE(driver_->isOnScreen("key.q"));

  tap("chat.field");
  ASSERT_NE(device_->keyboardView(), nullptr);
  EXPECT_TRUE(driver_->isOnScreen("home.settings"));
  EXPECT_TRUE(driver_->isOnScreen("key.q"));

  // The capture starts just before the keyboard goes, so the only line it sees is the controller's
  // teardown.
  platform::ConsoleCapture console;
  tap("chat.messages");
  // Tapping the messages takes focus from the field, and the keyboard controller is destroyed with
  // it.
  EXPECT_EQ(device_->keyboardController(), nullptr);
  EXPECT_FALSE(driver_->isOnScreen("key.q"));
  EXPECT_EQ(console.lines(), List{"DEINIT COMPLETED"});
}

TEST_F(DeviceTest, TheComputersKeysLeaveThePhonesKeyboardOnItsLayer) {
  using keyboard::KeyLayer;
  using keyboard::ShiftState;
  struct Case {
    KeyLayer shown;
    const char* typed;
    ShiftState shift;  // after typing, on the letters
  };
  // "Hi! " differs from "Hi?" only by the trailing space after "!", which leaves shift on once;
  // the other letter cases end with it off.
  const Case cases[] = {
      {KeyLayer::letters, "Hi?", ShiftState::off},
      {KeyLayer::letters, "Hi! ", ShiftState::once},
      {KeyLayer::letters, "Note: 5", ShiftState::off},
      {KeyLayer::letters, "#1", ShiftState::off},
      {KeyLayer::numbers, "ok", ShiftState::off},
      {KeyLayer::symbols, "a?", ShiftState::off},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    start({.hostText = ""});
    tap("chat.field");
    // "key.123" reaches the numbers layer, and "key.symbols" from there the symbols layer.
    if (c.shown != KeyLayer::letters) tap("key.123");
    if (c.shown == KeyLayer::symbols) tap("key.symbols");
    auto* keys = device_->typingKeyboard();
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys->layer(), c.shown);
    for (const char* key = c.typed; *key != '\0'; ++key) {
      // Each character arrives as a computer key press, with a settle after each so the keyboard
      // sees them one by one.
      ASSERT_TRUE(device_->pressKey(std::string(1, *key)).has_value());
      driver_->settle();
    }
    EXPECT_EQ(device_->hostField().text(), c.typed);
    // Keys from the computer type their characters without moving the phone keyboard off the layer
    // it showed.
    EXPECT_EQ(keys->layer(), c.shown);
    if (c.shown == KeyLayer::letters) {
      EXPECT_EQ(keys->shift(), c.shift);
    }
  }
}

TEST_F(DeviceTest, TypingGoesKeyByKeyIntoTheMessageField) {
  start({.hostText = "So"});
  tap("chat.field");
  // The leading space joins the typed text to the starting "So"; the text includes a newline and
  // an accented letter.
  ASSERT_TRUE(driver_->type(" Hi there, 2 U! Café\nOK").has_value());
  EXPECT_EQ(device_->hostField().text(), "So Hi there, 2 U! Café\nOK");
  // The controller's view of the field must match what the field holds, newline and accent
  // included.
  EXPECT_EQ(device_->keyboardController()->inputReadText(), "So Hi there, 2 U! Café\nOK");

  tap("chat.send");
  EXPECT_EQ(device_->chat().sentMessages(), List{"So Hi there, 2 U! Café\nOK"});
  // Sending records the message and empties the field.
  EXPECT_EQ(device_->hostField().text(), "");
}

TEST_F(DeviceTest, EachLinkOpensItsScreenAndTheKeyboardComesBackAtHome) {
  struct Case {
    bool hasFullAccess;
    const char* feature;
    const char* link;
    const char* url;
    Screen screen;
  };
  const std::vector<Case> cases = {
      {true, nullptr, "home.settings", "lumeno://settings", Screen::containingSettings},
      {false, "Reply", "hint.help", "lumeno://keyboardfaq", Screen::containingHelp},
      {false, "Openers", "hint.fullAccess", "app-settings:", Screen::systemSettings},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    start({.hasFullAccess = c.hasFullAccess});
    tap("chat.field");
    // The help and full-access hints appear only after opening a feature, so it is tapped first.
    if (c.feature) tap(c.feature);
    tap(c.link);

    EXPECT_EQ(device_->currentScreen(), c.screen);
    // Exactly one URL is opened per case, since start() made a new device.
    EXPECT_EQ(device_->openedURLs(), List{c.url});
    EXPECT_FALSE(driver_->isOnScreen("key.q"));

    tap("app.back");
    EXPECT_EQ(device_->currentScreen(), Screen::chat);
    ASSERT_NE(device_->keyboardView(), nullptr);
    // The keyboard comes back at its home row: no menu page is left on its stack.
    EXPECT_TRUE(device_->keyboardView()->pageStack().empty());
    EXPECT_TRUE(driver_->isOnScreen("home.settings"));
  }
}

TEST_F(DeviceTest, FullAccessAllowedInSettingsOpensTheMenu) {
  start({.hasFullAccess = false});
  tap("chat.field");
  tap("Openers");
  tap("hint.fullAccess");
  // Turning on full access in the system settings takes effect at once in the device state.
  tap("settings.fullAccess");
  EXPECT_TRUE(device_->state().hasFullAccess());
  tap("app.back");

  tap("Openers");
  ASSERT_NE(device_->keyboardView(), nullptr);
  // With full access, the same feature now opens the menu instead of the hint.
  EXPECT_NE(device_->keyboardView()->menu(), nullptr);
  EXPECT_TRUE(driver_->isOnScreen("Craft a poem"));
}

TEST_F(DeviceTest, TheHomeIndicatorLeadsToEveryAppWhateverTheKeyboardShows) {
  start();
  tap("chat.field");
  tap("Openers");
  // The home action takes no touch position, hence the empty one.
  ASSERT_TRUE(device_->tap(kHomeAction, std::nullopt).has_value());
  driver_->settle();
  EXPECT_EQ(device_->currentScreen(), Screen::springboard);
  EXPECT_FALSE(driver_->isOnScreen("key.q"));

  const std::vector<std::pair<const char*, Screen>> apps = {
      {"app.settings", Screen::systemSettings},
      {"app.lumeno", Screen::containingSettings},
      {"app.chat", Screen::chat},
  };
  for (const auto& [icon, screen] : apps) {
    // Each app is opened from the home screen, so the tour goes through the springboard every
    // time.
    ASSERT_TRUE(device_->tap(kHomeAction, std::nullopt).has_value());
    tap(icon);
    EXPECT_EQ(device_->currentScreen(), screen) << icon;
  }
  // Back in the chat the field still has focus: the keyboard is up again, at its home row.
  EXPECT_TRUE(driver_->isOnScreen("key.q"));
  EXPECT_TRUE(driver_->isOnScreen("home.settings"));
}

// A back button names the screen it returns to, and returns there: the way each screen was
// opened, not a fixed "Chat".
TEST_F(DeviceTest, ABackButtonNamesAndReturnsToTheScreenItWasOpenedFrom) {
  struct Step {
    // The step's tap drives the device; screen and backLabel are checked after it.
    const char* tap;        // a view, or "home" for the home indicator, "back" for the back button
    Screen screen;          // the screen then shown
    const char* backLabel;  // what its back button says; "" for a screen without one
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"Lumeno from the keyboard",
       {{"chat.field", Screen::chat, ""},
        {"home.settings", Screen::containingSettings, "Chat"},
        {"back", Screen::chat, ""}}},
      {"Lumeno from the home screen, then its help and back",
       {{"home", Screen::springboard, ""},
        {"app.lumeno", Screen::containingSettings, "Home"},
        {"settings.help", Screen::containingHelp, "Lumeno"},
        {"help.openSettings", Screen::systemSettings, "Help"},
        {"back", Screen::containingHelp, "Lumeno"},
        {"back", Screen::containingSettings, "Home"},
        {"settings.backEnd", Screen::containingBackEnd, "Lumeno"},
        {"back", Screen::containingSettings, "Home"},
        {"back", Screen::springboard, ""}}},
      {"Settings from the home screen",
       {{"home", Screen::springboard, ""},
        {"app.settings", Screen::systemSettings, "Home"},
        {"back", Screen::springboard, ""},
        {"app.chat", Screen::chat, ""}}},
  };
  // Reads the back button's label from the outline: "" when there is no back button, "?" when no
  // text follows it, else the text between `Text "` and the next quote, so `Text "Home"` gives
  // "Home" (the +6 skips the six characters of `Text "`).
  const auto backLabel = [this]() -> std::string {
    const auto outline = driver_->outline();
    const auto button = outline.find("#app.back");
    if (button == std::string::npos) return "";
    // The button's label is the first text inside it.
    const auto text = outline.find("Text \"", button);
    if (text == std::string::npos) return "?";
    return outline.substr(text + 6, outline.find('"', text + 6) - text - 6);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    for (const auto& step : c.steps) {
      SCOPED_TRACE(step.tap);
      // "home" uses the home action, which needs its own settle; "back" maps to the back button's
      // id.
      if (std::string_view(step.tap) == "home") {
        ASSERT_TRUE(device_->tap(kHomeAction, std::nullopt).has_value());
        driver_->settle();
      } else {
        tap(std::string_view(step.tap) == "back" ? "app.back" : step.tap);
      }
      // On a mismatch the name of the screen actually shown is printed.
      EXPECT_EQ(device_->currentScreen(), step.screen) << name(device_->currentScreen());
      EXPECT_EQ(backLabel(), step.backLabel) << driver_->outline();
    }
  }
}

TEST_F(DeviceTest, ATurnedOffKeyboardLeavesThePhonesOwn) {
  start();
  ASSERT_TRUE(device_->openURL("app-settings:"));
  EXPECT_TRUE(driver_->isOnScreen("Lumeno Keys"));
  // This tap turns the Lumeno keyboard off, and the full-access switch goes with it.
  tap("settings.keyboard");
  EXPECT_FALSE(device_->settingsApp().isKeyboardEnabled());
  EXPECT_FALSE(driver_->isOnScreen("settings.fullAccess"));
  tap("app.back");

  tap("chat.field");
  // With the extension off, focusing the field starts no controller and shows none of its keys.
  EXPECT_EQ(device_->keyboardController(), nullptr);
  EXPECT_FALSE(driver_->isOnScreen("home.settings"));
  // The only keyboard left has nothing to switch to.
  EXPECT_FALSE(driver_->isOnScreen("key.globe"));
  // The typing goes through the phone's own keyboard.
  ASSERT_TRUE(driver_->type("Ok").has_value());
  EXPECT_EQ(device_->hostField().text(), "Ok");
}

TEST_F(DeviceTest, TheGlobeKeySwitchesToThePhonesKeyboardAndBack) {
  start({.hostText = "Hi "});
  tap("chat.field");
  tap("Openers");
  ASSERT_TRUE(driver_->isOnScreen("Craft a poem"));

  // The globe swaps to the phone's keyboard: the extension's view is gone with its menu.
  tap("key.globe");
  driver_->settle();
  EXPECT_EQ(device_->keyboardView(), nullptr);
  EXPECT_FALSE(driver_->isOnScreen("Craft a poem"));
  ASSERT_TRUE(driver_->type("you").has_value());
  EXPECT_EQ(device_->hostField().text(), "Hi you");

  tap("key.globe");
  driver_->settle();
  // Switching back brings the extension's view again, which then types where the phone's keyboard
  // left off.
  ASSERT_NE(device_->keyboardView(), nullptr);
  // Lumeno comes back as from any appearance: at its home row.
  EXPECT_TRUE(driver_->isOnScreen("home.settings"));
  ASSERT_TRUE(driver_->type("!").has_value());
  EXPECT_EQ(device_->hostField().text(), "Hi you!");
}

TEST_F(DeviceTest, TheContainingAppStoresTheLanguageTheKeyboardReads) {
  start();
  EXPECT_EQ(device_->containingApp().selectedLanguage(), "English");
  ASSERT_TRUE(device_->openURL("lumeno://settings"));
  // Tapping a language in the containing app writes it to the shared settings the keyboard reads.
  tap("language.French");

  auto shared = keyboard::SharedSettings::open();
  ASSERT_TRUE(shared.has_value());
  EXPECT_EQ(shared->selectedLanguage(), "French");
  EXPECT_EQ(device_->containingApp().selectedLanguage(), "French");
  // An unsupported language is refused and the stored one stays.
  EXPECT_FALSE(device_->containingApp().selectLanguage("Klingon").has_value());
  EXPECT_EQ(shared->selectedLanguage(), "French");
}

// The identity of the view with explicit id `id` on the device's current frame, or empty.
std::string identityOf(Device& device, std::string_view id) {
  // Unlike the fixture's lookups this does not render, so callers settle first to read the current
  // frame.
  const std::string suffix = std::string("#").append(id);
  for (const auto& node : device.viewHost().tree().nodes()) {
    if (node.identity.ends_with(suffix)) return node.identity;
  }
  return {};
}

// What a screen reader calls the view whose identity ends in "#<id>": its own name, "" when it is
// named by what it shows or is not on screen.
std::string screenReaderName(Device& device, std::string_view id) {
  const std::string suffix = std::string("#").append(id);
  for (const auto& node : device.viewHost().tree().nodes()) {
    if (node.identity.ends_with(suffix)) return node.node->accessibilityLabel;
  }
  return {};
}

TEST_F(DeviceTest, AboutMeIsTypedOnThePhonesKeyboardAndSavedForTheKeyboard) {
  start();
  ASSERT_TRUE(device_->openURL("lumeno://settings"));
  EXPECT_TRUE(driver_->outline().contains("\"Not set\"")) << driver_->outline();
  tap("settings.aboutMe");
  EXPECT_EQ(device_->currentScreen(), Screen::containingAboutMe);
  // About me fields use the phone's own keyboard, which comes up when a field takes focus.
  ASSERT_TRUE(device_->focusField(identityOf(*device_, "aboutMe.name"), true).has_value());
  driver_->settle();
  EXPECT_TRUE(driver_->isOnScreen("key.q")) << "the phone's keyboard is up";
  // Each "\n" is Return and moves to the next field, so this fills name, age and interests and
  // leaves focus on interests.
  ASSERT_TRUE(driver_->type("Sam\n29\nclimbing, jazz").has_value());
  EXPECT_EQ(device_->containingApp().aboutMe().focusedField(), prompt::AboutMeField::interests);
  tap("aboutMe.save");
  // Saving also takes focus, so the phone's keyboard goes away.
  EXPECT_FALSE(driver_->isOnScreen("key.q")) << "saving puts the keyboard away";
  EXPECT_EQ(keyboard::SharedSettings::open()->aboutMe(),
            (prompt::AboutMe{.name = "Sam", .age = "29", .interests = "climbing, jazz"}));
  EXPECT_TRUE(driver_->outline().contains("\"Saved.\""));

  // A refused age saves nothing and says why.
  ASSERT_TRUE(device_->focusField(identityOf(*device_, "aboutMe.age"), true).has_value());
  driver_->settle();
  // The digit typed here joins the saved age, making a value that the save below refuses.
  ASSERT_TRUE(driver_->type("0").has_value());
  ASSERT_TRUE(device_->focusField(identityOf(*device_, "aboutMe.name"), true).has_value());
  driver_->settle();
  // The name is changed too, to check that a refused age keeps the whole save from happening.
  ASSERT_TRUE(driver_->type("my").has_value());
  tap("aboutMe.save");
  // The reason stands at the Age field (its row comes right after the age's), the note names it.
  const std::string outline = driver_->outline();
  // The note under Save names the field, while the reason itself is placed in the age's row.
  EXPECT_TRUE(outline.contains("Not saved: see Age above.")) << outline;
  const auto reason = outline.find("The age is a whole number from 18 to 120.");
  ASSERT_NE(reason, std::string::npos) << outline;
  // The reason lies after the age field and before the interests field in the outline, so it is at
  // the Age row.
  EXPECT_LT(outline.find("aboutMe.age"), reason);
  EXPECT_GT(outline.find("aboutMe.interests"), reason);
  // The stored name is still the one saved before: nothing of the refused save was written.
  EXPECT_EQ(keyboard::SharedSettings::open()->aboutMe().name, "Sam");

  // Clear asks first: Cancel keeps everything, Clear forgets it.
  tap("aboutMe.clear");
  EXPECT_FALSE(keyboard::SharedSettings::open()->aboutMe().isEmpty());
  tap("aboutMe.clear.cancel");
  EXPECT_FALSE(keyboard::SharedSettings::open()->aboutMe().isEmpty());
  EXPECT_TRUE(driver_->isOnScreen("aboutMe.clear"));
  // Clear again, then confirm: now the stored About me is empty.
  tap("aboutMe.clear");
  tap("aboutMe.clear.confirm");
  EXPECT_TRUE(keyboard::SharedSettings::open()->aboutMe().isEmpty());
  tap("app.back");
  EXPECT_EQ(device_->currentScreen(), Screen::containingSettings);
}

// Each field opens the keys on the layer its kind asks for (the age its digits, any other the
// letters), whatever layer the field before was left on.
TEST_F(DeviceTest, EachFieldOpensTheKeysOnItsOwnLayer) {
  using keyboard::KeyLayer;
  struct Case {
    const char* field;
    KeyLayer opens;
  };
  const Case cases[] = {
      {"aboutMe.name", KeyLayer::letters},      {"aboutMe.age", KeyLayer::numbers},
      {"aboutMe.interests", KeyLayer::letters}, {"aboutMe.style", KeyLayer::letters},
      {"aboutMe.age", KeyLayer::numbers},       {"backEnd.url", KeyLayer::letters},
      {"backEnd.model", KeyLayer::letters}};
  start();
  ASSERT_TRUE(device_->openURL("lumeno://settings"));
  tap("settings.aboutMe");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    // At the first back end field the test leaves About me for the back end page and chooses the
    // server, so its fields exist.
    if (std::string_view(c.field).starts_with("backEnd.") &&
        device_->currentScreen() != Screen::containingBackEnd) {
      tap("app.back");
      tap("settings.backEnd");
      tap("backEnd.server");
    }
    // Focusing with true gives the field the keys; settling brings up the typing keyboard.
    ASSERT_TRUE(device_->focusField(identityOf(*device_, c.field), true).has_value());
    driver_->settle();
    auto* keys = device_->typingKeyboard();
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->layer(), c.opens);
    // Left on the other layer for the next field.
    tap(c.opens == KeyLayer::letters ? "key.123" : "key.abc");
    ASSERT_NE(keys->layer(), c.opens);
  }
}

// Back keeps what was typed on About me: the settings row says it is not saved, the page shows it
// again, and another process's change reaches only the fields the user did not touch.
TEST_F(DeviceTest, AboutMeKeepsUnsavedTypingAcrossBackAndFollowsTheStore) {
  start();
  ASSERT_TRUE(device_->openURL("lumeno://settings"));
  tap("settings.aboutMe");
  ASSERT_TRUE(device_->focusField(identityOf(*device_, "aboutMe.name"), true).has_value());
  driver_->settle();
  ASSERT_TRUE(driver_->type("Sam").has_value());
  // Taking focus away while the draft stays proves the draft is kept apart from the keyboard.
  ASSERT_TRUE(device_->focusField(identityOf(*device_, "aboutMe.name"), false).has_value());
  driver_->settle();
  EXPECT_FALSE(driver_->isOnScreen("key.q")) << "the field gave up the keys";
  tap("app.back");
  // The settings row marks About me as not saved while a draft is pending.
  EXPECT_TRUE(driver_->outline().contains("\"Not saved\"")) << driver_->outline();

  // Another handle stores an age, as another process would; following it must report the change.
  ASSERT_TRUE(keyboard::SharedSettings::open()->setAboutMe(prompt::AboutMeField::age, "30"));
  EXPECT_TRUE(device_->containingApp().followStoredSettings());
  tap("settings.aboutMe");
  auto& page = device_->containingApp().aboutMe();
  // The name the user typed stays, and the untouched age takes the stored value.
  EXPECT_EQ(page.draft(prompt::AboutMeField::name), "Sam");
  EXPECT_EQ(page.draft(prompt::AboutMeField::age), "30");
  EXPECT_TRUE(driver_->outline().contains("Your changes from before are not saved yet."));

  tap("aboutMe.discard");
  // Discard goes back to what is stored: the name had never been saved, so it becomes empty, and
  // the stored age is left as it was.
  EXPECT_EQ(page.draft(prompt::AboutMeField::name), "");
  EXPECT_FALSE(page.hasUnsavedChanges());
  EXPECT_EQ(keyboard::SharedSettings::open()->aboutMe().age, "30");
  tap("app.back");
  // The settings row now shows the age that was stored elsewhere.
  EXPECT_TRUE(driver_->outline().contains("\"30\"")) << driver_->outline();
}

// Settings another process stores (`lumeno defaults write`, `lumeno history clear`) reach the
// app's pages: each change is followed once, and the settings page shows it.
TEST_F(DeviceTest, TheAppFollowsSettingsStoredByAnotherProcess) {
  start();
  ASSERT_TRUE(device_->openURL("lumeno://settings"));
  auto& app = device_->containingApp();
  // Right after start nothing has been stored elsewhere, so following reports no change.
  EXPECT_FALSE(app.followStoredSettings()) << "nothing changed yet";
  // Whether the row with that id shows its checkmark.
  const auto isChecked = [this](std::string_view id) {
    const std::string outline = driver_->outline();
    const auto row = outline.find(std::string("#").append(id));
    const auto next = outline.find("Button", row);
    const auto mark = outline.find("\"checkmark\"", row);
    return row != std::string::npos && mark < next &&
           outline.substr(mark, outline.find('\n', mark) - mark).find(".opacity(0)") ==
               std::string::npos;
  };
  ASSERT_TRUE(isChecked("suggestions.1"));
  ASSERT_FALSE(isChecked("language.German"));
  struct Case {
    const char* what;
    std::function<platform::Result<void>(keyboard::SharedSettings&)> change;
    std::function<bool()> isShown;
  };
  // Each case writes one setting through another handle and names how the settings page shows it.
  const std::vector<Case> cases = {
      {"suggestions", [](auto& s) { return s.setSuggestionCount(3); },
       [&] { return isChecked("suggestions.3") && !isChecked("suggestions.1"); }},
      {"tone", [](auto& s) { return s.setDefaultTone(prompt::Tone::flirty); },
       [this] { return driver_->outline().contains("\"Flirty\""); }},
      {"language",
       [](auto& s) { return s.store().setText(keyboard::kSelectedLanguageKey, "German"); },
       [&] { return isChecked("language.German") && !isChecked("language.English"); }},
  };
  for (const auto& c : cases) {
    // A separate handle stands for another process writing to the same suite.
    auto other = keyboard::SharedSettings::open();
    ASSERT_TRUE(other);
    ASSERT_TRUE(c.change(*other)) << c.what;
    EXPECT_TRUE(app.followStoredSettings()) << c.what;
    // The second call reports false: a change is followed once, not every time it is asked.
    EXPECT_FALSE(app.followStoredSettings()) << c.what << ": followed once";
    // The page is rendered afresh so the outline checked below shows the followed value.
    device_->viewHost().invalidate();
    driver_->settle();
    EXPECT_TRUE(c.isShown()) << c.what << "\n" << driver_->outline();
  }

  auto other = keyboard::SharedSettings::open();
  // History written through another store also reaches the app, both when an entry is kept and
  // when it is cleared.
  ASSERT_TRUE(keyboard::AnswerHistory(other->store()).keep({.text = "Kept elsewhere"}));
  EXPECT_TRUE(app.followStoredSettings());
  EXPECT_EQ(app.history().entries().size(), 1U);
  ASSERT_TRUE(keyboard::AnswerHistory(other->store()).clear());
  EXPECT_TRUE(app.followStoredSettings());
  EXPECT_TRUE(app.history().entries().empty());
}

TEST_F(DeviceTest, TheLanguagesAreListedDefaultFirstThenInAlphabeticalOrder) {
  start();
  ASSERT_TRUE(device_->openURL("lumeno://settings"));
  const auto outline = driver_->outline();
  std::vector<std::pair<std::size_t, std::string>> shown;
  // Each supported language is found by its row id, and its position in the outline gives its
  // order on screen.
  for (const auto& language : catalogue::GlobalData::shared().supportedLanguages) {
    const auto at = outline.find("#language." + language);
    ASSERT_NE(at, std::string::npos) << language;
    shown.emplace_back(at, language);
  }
  std::ranges::sort(shown);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front().second, "English");
  // Starting at 2 leaves the default out of the alphabetical check, since it comes first whatever
  // its name.
  for (std::size_t i = 2; i < shown.size(); ++i) {
    EXPECT_LT(shown[i - 1].second, shown[i].second) << "listed before " << shown[i].second;
  }
}

TEST_F(DeviceTest, TheDefaultToneIsChosenInTheContainingApp) {
  start();
  ASSERT_TRUE(device_->openURL("lumeno://settings"));
  tap("settings.tone");
  EXPECT_EQ(device_->currentScreen(), Screen::containingTone);
  tap("tone.flirty");
  // Choosing a tone stores it in the shared settings at once, with no Save.
  EXPECT_EQ(keyboard::SharedSettings::open()->defaultTone(), prompt::Tone::flirty);
  tap("app.back");
  EXPECT_TRUE(driver_->outline().contains("\"Flirty\"")) << "the link names the tone";
  tap("settings.tone");
  tap("tone.none");
  // "none" stores no default tone at all.
  EXPECT_EQ(keyboard::SharedSettings::open()->defaultTone(), std::nullopt);
}

TEST_F(DeviceTest, TheHistoryPageStarsCopiesSwitchesOffAndClears) {
  auto shared = *keyboard::SharedSettings::open();
  keyboard::AnswerHistory history(shared.store());
  // keep yields a result whose value is an optional id, hence the two dereferences; the fixed time
  // makes the shown timestamp certain.
  const auto id = **history.keep({.text = "Anna, you rhyme with everything",
                                  .feature = "Openers",
                                  .page = "Use her name in a poem",
                                  .tone = "bold",
                                  .time = 1'800'000'000});
  start();
  ASSERT_TRUE(device_->openURL("lumeno://settings"));
  tap("settings.history");
  EXPECT_EQ(device_->currentScreen(), Screen::containingHistory);
  const std::string outline = driver_->outline();
  EXPECT_TRUE(outline.contains("\"Anna, you rhyme with everything\"")) << outline;
  // The subtitle joins feature, page, tone and time with dots, and the stored tone is shown
  // capitalised.
  EXPECT_TRUE(outline.contains("\"Openers · Use her name in a poem · Bold · 15 Jan 2027, 08:00\""))
      << outline;

  const std::string number = std::to_string(id);
  // Stars and copies are tapped by ids that end in the entry's number.
  tap("history.star." + number);
  EXPECT_EQ(history.favourites().size(), 1u);
  EXPECT_TRUE(driver_->outline().contains("Symbol \"star.fill\""));
  tap("history.copy." + number);
  EXPECT_EQ(device_->containingApp().pasteboard(), "Anna, you rhyme with everything");
  EXPECT_TRUE(driver_->outline().contains("\"Copied.\""));
  // The notice goes by itself and does not come back when the page is opened again.
  loop_.advanceBy(kHistoryNoticeTime - std::chrono::milliseconds(100));
  driver_->settle();
  EXPECT_TRUE(driver_->outline().contains("\"Copied.\""));
  loop_.advanceBy(std::chrono::milliseconds(200));
  driver_->settle();
  EXPECT_FALSE(driver_->outline().contains("\"Copied.\"")) << driver_->outline();
  tap("history.copy." + number);
  EXPECT_TRUE(driver_->outline().contains("\"Copied.\""));
  tap("app.back");
  tap("settings.history");
  // Leaving and reopening the page starts without the notice, even though the last copy was less
  // than the notice time ago.
  EXPECT_FALSE(driver_->outline().contains("\"Copied.\"")) << driver_->outline();

  tap("history.switch");
  EXPECT_FALSE(history.isOn());
  // While history is off, keep succeeds but keeps nothing, so its id is empty.
  EXPECT_EQ(*history.keep({.text = "while off"}), std::nullopt);
  // Clear history asks first and says the starred answers go too.
  ASSERT_TRUE(history.setFavourite(history.entries().front().id, true).has_value());
  tap("history.clear");
  EXPECT_FALSE(history.entries().empty());
  EXPECT_TRUE(driver_->outline().contains("Clear all history? Your starred answers go too."))
      << driver_->outline();
  tap("history.clear.cancel");
  EXPECT_FALSE(history.entries().empty());
  tap("history.clear");
  tap("history.clear.confirm");
  EXPECT_TRUE(history.entries().empty());
  // The empty page is accepted either by its id or by its text.
  EXPECT_TRUE(driver_->isOnScreen("history.empty") ||
              driver_->outline().contains("\"No answers yet.\""));
  tap("history.switch");
  EXPECT_TRUE(history.isOn());
}

TEST_F(DeviceTest, UnknownURLsAreDeclined) {
  start();
  EXPECT_FALSE(device_->openURL("https://example.com"));
  EXPECT_EQ(device_->currentScreen(), Screen::chat);
  // A declined URL is neither shown nor recorded as opened.
  EXPECT_TRUE(device_->openedURLs().empty());
}

TEST_F(DeviceTest, TheUploadButtonOpensThePickerAndAPhotoGoesToTheMenu) {
  start();
  tap("chat.field");
  tap("Reply");
  tap("Add Humor");
  tap("Upload screenshot");
  ASSERT_TRUE(device_->photoPicker().isPresented());
  EXPECT_TRUE(driver_->isOnScreen("photo.chat-dark-blue.png"));

  tap("picker.cancel");
  EXPECT_FALSE(device_->photoPicker().isPresented());
  // Cancelling the picker also clears the menu's request for it.
  EXPECT_FALSE(device_->keyboardView()->menu()->showPhotoPicker());

  // Escape cancels the picker alone: the menu stays on the page that asked for the photo.
  tap("Upload screenshot");
  ASSERT_TRUE(device_->photoPicker().isPresented());
  // Escape from the computer closes only the picker; the menu stays on the page that asked for the
  // photo.
  ASSERT_TRUE(device_->pressKey("Escape").has_value());
  driver_->settle();
  EXPECT_FALSE(device_->photoPicker().isPresented());
  EXPECT_FALSE(device_->keyboardView()->menu()->showPhotoPicker());
  EXPECT_TRUE(driver_->isOnScreen("Upload screenshot")) << driver_->outline();

  tap("Upload screenshot");
  // Picking a photo closes the picker and hands the photo to the menu.
  ASSERT_TRUE(driver_->pickPhoto("chat-dark-blue.png").has_value());
  EXPECT_FALSE(device_->photoPicker().isPresented());
  // No read service is configured here, so the menu reports the screenshot as unreadable.
  EXPECT_TRUE(driver_->runUntil(
      [&] { return device_->keyboardView()->menu()->screenshotNotice().has_value(); },
      std::chrono::seconds(5)));
  EXPECT_EQ(device_->keyboardView()->menu()->screenshotNotice(), "Couldn't read that screenshot.");
}

TEST_F(DeviceTest, APickerOverTheMenuDoesNotShowItsCardAnew) {
  start();
  tap("chat.field");
  tap("Reply");
  std::string replyHint;
  for (const catalogue::Feature& feature : catalogue::features()) {
    if (feature.label == "Reply") replyHint = feature.hint;
  }
  // A card's showings are counted in the shared suite under the hex SHA-256 of its hint with
  // "_count" added.
  const std::string key = platform::sha256Hex(replyHint) + "_count";
  const auto showings = [&] {
    auto shared = platform::DefaultsStore::open(platform::DefaultsStore::kSharedSuite);
    // -1 tells an unopenable store apart from a card never shown (0).
    return shared ? shared->integer(key).value_or(0) : -1;
  };
  ASSERT_EQ(showings(), 1);
  tap("Add Humor");
  // Opening and closing the picker over the menu, as often as a card would retire after.
  for (int i = 0; i < 4; ++i) {
    tap("Upload screenshot");
    ASSERT_TRUE(device_->photoPicker().isPresented());
    tap("picker.cancel");
  }
  EXPECT_EQ(showings(), 1) << "a sheet over the card is not a new showing";
  // The card is still up, as the single counted showing left it.
  EXPECT_TRUE(driver_->isOnScreen("Got it!")) << driver_->outline();
}

TEST_F(DeviceTest, SeveralScreenshotsArePickedNumberedInTheOrderPicked) {
  start();
  tap("chat.field");
  tap("Reply");
  tap("Add Humor");
  tap("Upload screenshot");
  // The picker offers the library's photos; at least four are needed for three picks plus one left
  // unselected.
  const auto names = device_->photoLibrary().names();
  ASSERT_GE(names.size(), 4u);
  auto& picker = device_->photoPicker();
  tap("picker.select");
  ASSERT_TRUE(picker.isSelecting());
  // Photos are picked out of library order so the numbers must follow the order of the taps.
  for (const std::size_t i : {2, 0, 1}) tap("photo." + names[i]);
  EXPECT_EQ(picker.selection(), (std::vector<std::string>{names[2], names[0], names[1]}));
  // Reads the single character after the quote of a photo's number label, so it works for numbers
  // 1 to 9, and gives "" for a photo with no number.
  const auto number = [&](std::size_t i) {
    const std::string outline = driver_->outline();
    const auto at = outline.find("#photo." + names[i] + ".number \"");
    return at == std::string::npos ? std::string() : outline.substr(outline.find('"', at) + 1, 1);
  };
  EXPECT_EQ(number(2) + number(0) + number(1), "123");
  // A selected photo is named by its file and its number; one not selected by its image alone.
  EXPECT_EQ(screenReaderName(*device_, "photo." + names[0]), names[0] + ", selected 2");
  EXPECT_EQ(screenReaderName(*device_, "photo." + names[3]), "");
  // Taking one out renumbers those after it; picking it again puts it last.
  tap("photo." + names[0]);
  EXPECT_EQ(picker.selection(), (std::vector<std::string>{names[2], names[1]}));
  // Removing the photo numbered 2 moves the one after it from 3 to 2, and the removed one has no
  // number, so the joined text is "12".
  EXPECT_EQ(number(2) + number(1) + number(0), "12");
  tap("photo." + names[0]);
  // Picking the same photo again appends it at the end of the selection.
  EXPECT_EQ(picker.selection(), (std::vector<std::string>{names[2], names[1], names[0]}));
  EXPECT_EQ(number(2) + number(1) + number(0), "123");

  tap("picker.done");
  // Done closes the picker and hands the whole selection to the menu in its order.
  EXPECT_FALSE(picker.isPresented());
  // No read service is configured here: the first screenshot fails, and the series with it.
  EXPECT_TRUE(driver_->runUntil(
      [&] { return device_->keyboardView()->menu()->screenshotNotice().has_value(); },
      std::chrono::seconds(5)));
}

TEST_F(DeviceTest, ABioScreenshotIsPickedAlone) {
  start();
  tap("chat.field");
  tap("Openers");
  tap("Craft a poem");
  tap("Bio-based poem opener");  // the first: from her bio screenshot
  tap("Upload bio screenshot");
  ASSERT_TRUE(device_->photoPicker().isPresented());
  // A bio screenshot picker offers no multi-select button, and starting multi-select directly is
  // ignored.
  EXPECT_FALSE(driver_->isOnScreen("picker.select"));
  device_->photoPicker().startSelecting();
  EXPECT_FALSE(device_->photoPicker().isSelecting());
}

TEST_F(DeviceTest, TapsOnTheMessageFieldPlaceTheInsertionPoint) {
  start({.hostText = "Hello there"});
  driver_->settle();
  const auto field = device_->viewHost().tree().findAction("chat.field");
  ASSERT_TRUE(field.has_value());
  // Between two words the caret goes where tapped.
  ASSERT_TRUE(device_->tap(*field, 5).has_value());
  driver_->settle();
  EXPECT_TRUE(device_->isFieldFocused());
  EXPECT_EQ(device_->hostField().insertionPoint(), 5u);
  // Inside a word ("the|re") it goes to the word's end: nothing typed sticks to half of it.
  ASSERT_TRUE(device_->tap(*field, 9).has_value());
  driver_->settle();
  EXPECT_EQ(device_->hostField().insertionPoint(), 11u);
  ASSERT_TRUE(driver_->type("!").has_value());
  EXPECT_EQ(device_->hostField().text(), "Hello there!");
}

TEST_F(DeviceTest, TheBrowsersKeysAndImagesReachThePhone) {
  start({.hostText = ""});
  tap("chat.field");
  // Escape with nothing to leave is harmless: it types nothing and the field keeps its focus.
  for (const auto* key : {"H", "i", "!", "Backspace", "Escape", "Enter", "é"}) {
    ASSERT_TRUE(device_->pressKey(key).has_value()) << key;
    driver_->settle();
  }
  EXPECT_EQ(device_->hostField().text(), "Hi\né");
  EXPECT_TRUE(device_->isFieldFocused());
  // Text that is no key, with the computer's line ends and a stray control character.
  ASSERT_TRUE(device_->insertText(" ñ🙂\r\nso\x07").has_value());
  EXPECT_EQ(device_->hostField().text(), "Hi\né ñ🙂\nso");
  // Text that holds nothing but a control character is refused.
  EXPECT_FALSE(device_->insertText("\x01").has_value());
  // Backspace held down repeats until it is let go.
  ASSERT_TRUE(device_->holdKey("Backspace").has_value());
  // Held past the repeat delay, Backspace deletes "so"; after release five more seconds delete
  // nothing.
  loop_.advanceBy(keyboard::kDeleteRepeatDelay);
  ASSERT_TRUE(device_->releaseKey("Backspace").has_value());
  loop_.advanceBy(std::chrono::seconds(5));
  EXPECT_EQ(device_->hostField().text(), "Hi\né ñ🙂\n");
  // A hold whose sender went away ends at once.
  ASSERT_TRUE(device_->holdKey("Backspace").has_value());
  // releaseHeldKeys ends the hold at once, so only the newline goes and the five seconds after it
  // delete nothing.
  device_->releaseHeldKeys();
  loop_.advanceBy(std::chrono::seconds(5));
  EXPECT_EQ(device_->hostField().text(), "Hi\né ñ🙂");

  // Images are asked for with a "photo:" prefix; a bare name or an unknown photo gives nothing.
  const auto image = device_->image("photo:bio-card.png");
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->contentType, "image/png");
  EXPECT_EQ(image->bytes, device_->photoLibrary().data("bio-card.png").value());
  EXPECT_FALSE(device_->image("bio-card.png").has_value());
  EXPECT_FALSE(device_->image("photo:missing.png").has_value());
}

TEST_F(DeviceTest, AnAnswerIsToldWithItsModelBeforeTheFrameThatShowsIt) {
  completion::NetworkManager manager(net::HttpClient::shared());
  // The environment lookup finds nothing, so completion is set up on the offline responder.
  auto setup = app::setUpCompletion(manager, [](std::string_view) { return std::nullopt; });
  ASSERT_TRUE(setup) << setup.error();
  auto backEnd = app::SavedBackEndStore::forCompletion(*setup, manager);
  ASSERT_TRUE(backEnd) << backEnd.error();
  start({.menuServices = [&] { return menu::MenuServices{.networkManager = &manager}; },
         .backEnd = &*backEnd,
         .reader = "read service at ocr.example.com"});
  // The reader text given at start is reported unchanged in the status.
  EXPECT_EQ(device_->status()["reader"], "read service at ocr.example.com");
  List events;
  device_->setStatusObserver([&](const nlohmann::json& status) {
    // Each status is recorded as its answer's model and count.
    events.push_back("status " + status["answer"]["model"].get<std::string>() + " " +
                     status["answer"]["count"].dump());
  });
  // The message field is empty until the answer is written into it.
  device_->setFrameObserver([&](const nlohmann::json&) {
    events.push_back(device_->hostField().text().empty() ? "frame" : "answer");
  });
  tap("chat.field");
  for (const char* title : {"Openers", "Whip Up a Witty Joke", "Random Joke"}) tap(title);
  // "Repeat Request" appears once the answer has been delivered.
  ASSERT_TRUE(loop_.runUntil([&] { return driver_->isOnScreen("Repeat Request"); },
                             std::chrono::seconds(30)));
  // The offline model's first answer is told exactly once, and before the first frame whose field
  // holds the answer.
  const auto told = std::ranges::find(events, "status lumeno-offline 1");
  ASSERT_NE(told, events.end()) << ::testing::PrintToString(events);
  EXPECT_EQ(
      std::ranges::count_if(events, [](const std::string& e) { return e.starts_with("status"); }),
      1);
  EXPECT_LT(told, std::ranges::find(events, "answer")) << ::testing::PrintToString(events);
}

// An upstream that refuses the key: the keyboard shows its own caption, the status beside the phone
// names the refusal with the key masked, and the upstream is asked once for the whole generation.
TEST_F(DeviceTest, ARefusalIsToldWithItsStatusAndTheUpstreamIsAskedOnce) {
  constexpr std::string_view kKey = "sk-refused-key-97531";
  lumeno::testing::ScriptedHttpServer upstream;
  // The refusal is queued four times, so any retry would be answered too; the request count below
  // shows it was asked once.
  upstream.enqueue(
      lumeno::testing::ScriptedReply::with(
          401, R"({"error":{"message":"Incorrect API key provided: sk-refused-key-97531"}})"),
      4);
  completion::NetworkManager manager(net::HttpClient::shared());
  auto setup =
      app::setUpCompletion(manager, [&](std::string_view name) -> std::optional<std::string> {
        // The upstream URL and key come from the environment names that completion setup asks for.
        if (name == "LUMENO_UPSTREAM_URL") return upstream.baseUrl() + "/v1";
        if (name == "LUMENO_UPSTREAM_KEY") return std::string(kKey);
        return std::nullopt;
      });
  ASSERT_TRUE(setup) << setup.error();
  auto backEnd = app::SavedBackEndStore::forCompletion(*setup, manager);
  ASSERT_TRUE(backEnd) << backEnd.error();
  std::vector<nlohmann::json> statuses;
  ASSERT_NO_FATAL_FAILURE(failAJoke(manager, *backEnd, statuses));
  // The last status told describes the failure.
  const nlohmann::json& failure = statuses.back()["failure"];
  EXPECT_EQ(failure["status"], 401);
  EXPECT_EQ(failure["count"], 1);
  EXPECT_EQ(failure["isFailing"], true);
  // A reply was received, so the failure is counted as a refusal, not as an unreachable upstream.
  EXPECT_EQ(failure["isUpstreamUnreachable"], false) << "the server was reached, and refused";
  const std::string message = failure["message"];
  EXPECT_TRUE(message.starts_with("Incorrect API key provided: ")) << message;
  EXPECT_EQ(message.find(kKey), std::string::npos) << "the key is masked";
  EXPECT_EQ(upstream.requests().size(), 1u) << "the client's retries got the refusal again";
}

// The warning beside the phone is about the back end that failed: another one saved by another
// process (`lumeno backend set`) ends it within a status refresh.
TEST_F(DeviceTest, ABackEndSavedElsewhereEndsTheWarning) {
  lumeno::testing::ScriptedHttpServer upstream;
  upstream.enqueue(
      lumeno::testing::ScriptedReply::with(401, R"({"error":{"message":"Incorrect API key"}})"), 4);
  auto elsewhere = proxy::UpstreamSettings::open();
  ASSERT_TRUE(elsewhere) << elsewhere.error();
  // The first key is saved as another process would save it, before the device starts.
  ASSERT_TRUE(elsewhere->save(upstream.baseUrl() + "/v1", "", "sk-first-key-1111"));
  completion::NetworkManager manager(net::HttpClient::shared());
  auto setup = app::setUpCompletion(manager, [](std::string_view) { return std::nullopt; });
  ASSERT_TRUE(setup) << setup.error();
  auto backEnd = app::SavedBackEndStore::forCompletion(*setup, manager);
  ASSERT_TRUE(backEnd) << backEnd.error();
  std::vector<nlohmann::json> statuses;
  ASSERT_NO_FATAL_FAILURE(failAJoke(manager, *backEnd, statuses));
  ASSERT_EQ(statuses.back()["failure"]["isFailing"], true);

  // Only the key changes, as `lumeno backend set` with the same URL and another key does.
  ASSERT_TRUE(elsewhere->save(upstream.baseUrl() + "/v1", "", "sk-second-key-2222"));
  // One status refresh after the save, the new key ends the failure while its count stays.
  loop_.advanceBy(kStatusRefreshInterval);
  driver_->settle();
  const nlohmann::json& failure = statuses.back()["failure"];
  EXPECT_EQ(failure["isFailing"], false) << statuses.back().dump();
  EXPECT_EQ(failure["count"], 1) << "what failed before is still counted";
}

TEST_F(DeviceTest, TheBackEndPageTakesThePhonesKeyboardAndTheBadgeFollowsWhatIsSaved) {
  constexpr std::string_view kKey = "sk-device-secret-2468";
  completion::NetworkManager manager(net::HttpClient::shared());
  auto setup = app::setUpCompletion(manager, [](std::string_view) { return std::nullopt; });
  ASSERT_TRUE(setup) << setup.error();
  auto backEnd = app::SavedBackEndStore::forCompletion(*setup, manager);
  ASSERT_TRUE(backEnd) << backEnd.error();
  start({.hostText = "Hi",
         .menuServices = [&] { return menu::MenuServices{.networkManager = &manager}; },
         .backEnd = &*backEnd});
  std::vector<nlohmann::json> statuses;
  device_->setStatusObserver([&](const nlohmann::json& status) { statuses.push_back(status); });
  std::string frames;
  device_->setFrameObserver([&](const nlohmann::json& frame) { frames += frame.dump(); });
  // The starting status is the offline responder, with no reader, no answer and no failure.
  EXPECT_EQ(device_->status(),
            (nlohmann::json{{"backend", "offline responder, model \"lumeno-offline\""},
                            {"isOffline", true},
                            {"place", "offline responder"},
                            {"reader", ""},
                            {"answer", {{"model", ""}, {"count", 0}}},
                            {"failure",
                             {{"status", 0},
                              {"message", ""},
                              {"count", 0},
                              {"isFailing", false},
                              {"isUpstreamUnreachable", false},
                              {"cause", ""}}}}));

  tap("chat.field");
  tap("home.settings");
  tap("settings.backEnd");
  EXPECT_EQ(device_->currentScreen(), Screen::containingBackEnd);
  tap("backEnd.server");
  EXPECT_FALSE(driver_->isOnScreen("key.q")) << "no field has focus yet";

  // Same suffix lookup as identityOf, over the device's current frame.
  const auto fieldIdentity = [&](std::string_view id) {
    const std::string suffix = std::string("#").append(id);
    for (const auto& node : device_->viewHost().tree().nodes()) {
      if (node.identity.ends_with(suffix)) return node.identity;
    }
    return std::string();
  };
  ASSERT_TRUE(device_->focusField(fieldIdentity("backEnd.url"), true).has_value());
  driver_->settle();
  EXPECT_TRUE(driver_->isOnScreen("key.q"));
  // About me and back end fields get the phone's own keys, not Lumeno's home row.
  EXPECT_FALSE(driver_->isOnScreen("home.settings")) << "the phone's keyboard, not Lumeno's";
  EXPECT_TRUE(driver_->isOnScreen("key..com")) << "the URL field has the keys of web addresses";
  EXPECT_FALSE(driver_->isOnScreen("key.space"));
  // Each "\n" moves on: URL, then model, then the key typed next.
  ASSERT_TRUE(driver_->type("http://127.0.0.1:8000/v1\nLocal-Model\n").has_value());
  ASSERT_TRUE(driver_->type(kKey).has_value());
  ASSERT_TRUE(device_->pressKey("Enter").has_value());
  driver_->settle();
  EXPECT_FALSE(driver_->isOnScreen("key.q")) << "Return in the last field puts the keyboard away";
  EXPECT_EQ(device_->hostField().text(), "Hi") << "nothing typed reached the chat";
  // Statuses are told only on a change to the saved back end, and nothing has been saved yet.
  EXPECT_TRUE(statuses.empty()) << "nothing is saved before Save";

  tap("backEnd.save");
  const auto stored = proxy::UpstreamSettings::open()->load();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->url, "http://127.0.0.1:8000/v1");
  EXPECT_EQ(stored->model, "Local-Model");
  EXPECT_EQ(stored->key, std::string(kKey));
  ASSERT_EQ(statuses.size(), 1u);
  // The status names the full completions endpoint built from the saved URL, with the saved model.
  EXPECT_EQ(statuses[0]["backend"],
            "upstream http://127.0.0.1:8000/v1/chat/completions, model \"Local-Model\"");
  EXPECT_EQ(statuses[0]["isOffline"], false);
  EXPECT_EQ(statuses[0]["place"], "upstream http://127.0.0.1:8000/v1/chat/completions");

  // Choosing offline waits for Save like any other change, and only then is a status told.
  tap("backEnd.offline");
  EXPECT_EQ(statuses.size(), 1u) << "the offline samples too wait for Save";
  tap("backEnd.save");
  ASSERT_EQ(statuses.size(), 2u);
  EXPECT_EQ(statuses[1]["isOffline"], true);
  EXPECT_FALSE(frames.empty());
  // No frame sent during the whole visit contained the key.
  EXPECT_EQ(frames.find(kKey), std::string::npos);
  tap("app.back");
  EXPECT_EQ(device_->currentScreen(), Screen::containingSettings);
  EXPECT_TRUE(driver_->isOnScreen("Offline samples"));

  // Saved by another process (`lumeno backend set`): the badge follows within a refresh.
  ASSERT_TRUE(proxy::UpstreamSettings::open()->save("http://127.0.0.1:9000/v1", "", {}));
  loop_.advanceBy(kStatusRefreshInterval);
  ASSERT_EQ(statuses.size(), 3u);
  EXPECT_EQ(statuses[2]["isOffline"], false);
  // Three more refreshes with nothing changed tell no further status.
  loop_.advanceBy(kStatusRefreshInterval * 3);
  EXPECT_EQ(statuses.size(), 3u) << "only changes are told";
}

TEST_F(DeviceTest, PhotosPastTheByteCapGoOldestFirstAndTheConsoleSaysSo) {
  start();
  const std::string photo = fakes::noiseJpeg(1500);
  // fit is how many of these photos the byte cap holds; the loop adds one more, so the bytes
  // overflow while the count stays under the photo limit.
  const std::size_t fit = kMaxAddedPhotoBytes / photo.size();
  ASSERT_LT(fit, kMaxAddedPhotos);
  platform::ConsoleCapture console;
  for (std::size_t i = 0; i <= fit; ++i) {
    std::string name = "p";
    name.append(std::to_string(i)).append(".jpg");
    ASSERT_TRUE(device_->addPhoto(std::move(name), photo).has_value());
  }
  EXPECT_EQ(console.lines(), List{"[photos] \"p0.jpg\" was removed: the library keeps the 32 "
                                  "photos added last, 64 MiB in all."});
  // The oldest photo is the one removed, and its data is gone from the library.
  EXPECT_FALSE(device_->photoLibrary().data("p0.jpg").has_value());
}

}  // namespace
}  // namespace lumeno::sim
