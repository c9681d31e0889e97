#pragma once
// Device: the headless simulated phone. It composes
//   - the phone's keyboard settings (host::DeviceState: enabled keyboards, input mode, Full
//   Access),
//   - the host app (ChatApp) with its message field,
//   - the keyboard: a keyboard::KeyboardViewController created when the field gains focus, shown
//     while the chat is on screen with the field focused, released when the field loses focus,
//   - the phone's own keyboard, shown instead while it is the one in use (the globe key switches),
//   - the containing app (settings, "AI back end" and help pages) and the phone's settings, which
//     the keyboard's links open through the application object at the end of the controller's
//     responder chain; the phone's own keyboard comes up under a containing-app field that has
//     focus,
//   - the photo library behind the photo picker sheet that the menu presents.
// One ui::ViewHost shows the whole screen: the current app, the keyboard under it when it is up,
// and the picker over both. It also serves the browser display (WebPhone). Main thread only.

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/device_state.h"
#include "keyboard/application.h"
#include "keyboard/keyboard_view_controller.h"
#include "keyboard/typing_keyboard.h"
#include "keyboard_home/smart_keyboard_view.h"
#include "menu/menu_services.h"
#include "platform/error.h"
#include "platform/notification_center.h"
#include "platform/run_loop.h"
#include "sim/back_end_store.h"
#include "sim/chat_app.h"
#include "sim/containing_app.h"
#include "sim/photo_library.h"
#include "sim/photo_picker_sheet.h"
#include "sim/screen.h"
#include "sim/settings_app.h"
#include "sim/web_phone.h"
#include "ui/view_host.h"

namespace lumeno::sim {

// The error domain of things the phone cannot do right now (a key press with no keyboard up).
inline constexpr std::string_view kDeviceErrorDomain = "Device";
// How often a watched status is read again: another process (`lumeno backend set`) may change the
// saved back end at any moment.
inline constexpr std::chrono::seconds kStatusRefreshInterval{2};

struct DeviceOptions {
  // The message field's starting text; the insertion point is at its end.
  std::string hostText{};
  // Turns the Lumeno keyboard on and makes it the one in use at start (off leaves the stored
  // setting as it is), and grants or withholds Full Access.
  bool enableKeyboard = true;
  bool hasFullAccess = true;
  std::filesystem::path photoDirectory = defaultPhotoDirectory();
  // Where photos added to the library are kept across restarts; empty: only while the device runs.
  std::filesystem::path addedPhotoDirectory{};
  // Makes what each keyboard menu talks to (the completion client, the read service...); unset
  // members get the process-wide defaults. The photo picker is always the device's own.
  keyboard_home::MenuServicesMaker menuServices{};
  // The saved back end behind the containing app's "AI back end" page, and who answers
  // completions (the display's badge follows it). None: no badge, and the page can save nothing.
  // Must outlive the device.
  BackEndStore* backEnd = nullptr;
  // Who reads screenshots, for a line beside the phone ("embedded read service (Tesseract)").
  std::string reader{};
};

class Device final : public WebPhone {
 public:
  // Opens the standard and shared settings suites under the data directory. Every keyboard the
  // device brings up shows the keyboard's home screen, whose menus get `options.menu`. `loop`
  // must outlive the device.
  static platform::Result<std::unique_ptr<Device>> create(platform::RunLoop& loop,
                                                          DeviceOptions options = {});
  ~Device() override;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  ui::ViewHost& viewHost() { return viewHost_; }
  platform::RunLoop& loop() { return *loop_; }
  host::DeviceState& state() { return state_; }
  host::HostTextField& hostField() { return chat_.field(); }
  ChatApp& chat() { return chat_; }
  ContainingApp& containingApp() { return containingApp_; }
  SettingsApp& settingsApp() { return settingsApp_; }
  PhotoLibrary& photoLibrary() { return photoLibrary_; }
  PhotoPickerSheet& photoPicker() { return photoPicker_; }

  Screen currentScreen() const { return screen_; }
  // Every URL the application object opened, in order (declined ones are not listed).
  const std::vector<std::string>& openedURLs() const { return openedURLs_; }
  // Opens `url` the way the application object does: switches to its screen, or declines.
  bool openURL(std::string_view url);
  // Shows `screen`; the keyboard goes away with the chat and comes back with it. A screen
  // remembers the one it was opened from, unless it is shown on the way back to it.
  void show(Screen screen);
  // The screen the current one's back button returns to: the one it was opened from (the chat
  // when none is known), and going there.
  Screen backScreen() const;
  void goBack() { show(backScreen()); }

  // Gives the message field focus (the keyboard comes up) or takes it away (the keyboard goes).
  void setFieldFocused(bool isFocused);
  bool isFieldFocused() const { return isFieldFocused_; }
  // The controller while the field has focus with the Lumeno keyboard in use.
  keyboard::KeyboardViewController* keyboardController() { return keyboard_.get(); }
  // The keyboard's home screen while the keyboard is on screen.
  keyboard_home::SmartKeyboardView* keyboardView();
  // The typing keyboard on screen: the Lumeno keyboard's or the phone's own; none without one.
  keyboard::TypingKeyboard* typingKeyboard();

  // Types one user-perceived character with the keyboard's keys, switching layers and shift as
  // a user would, then back to the layer that was shown; a character without a key is pasted
  // into the current text proxy.
  platform::Result<void> typeCharacter(std::string_view character);
  // Taps the view with that label or id (see ui::RenderTree::findAction) in the current frame.
  platform::Result<void> tapLabel(std::string_view labelOrId);

  // WebPhone.
  nlohmann::json currentFrame() const override;
  void setFrameObserver(std::function<void(const nlohmann::json& frame)> observer) override;
  nlohmann::json status() const override;
  void setStatusObserver(std::function<void(const nlohmann::json& status)> observer) override;
  platform::Result<void> tap(std::string_view action, std::optional<int> textOffset) override;
  platform::Result<void> pressKey(std::string_view key) override;
  platform::Result<void> holdKey(std::string_view key) override;
  platform::Result<void> releaseKey(std::string_view key) override;
  platform::Result<void> holdAction(std::string_view action) override;
  platform::Result<void> releaseAction(std::string_view action) override;
  void releaseHeldKeys() override;
  platform::Result<void> insertText(std::string_view text) override;
  platform::Result<void> focusField(std::string_view field, bool isFocused) override;
  platform::Result<void> addPhoto(std::string name, std::string bytes) override;
  void setDarkAppearance(bool isDark) override;
  std::optional<ImageData> image(std::string_view name) const override;

 private:
  Device(platform::RunLoop& loop, DeviceOptions options, platform::DefaultsStore standardSuite,
         platform::DefaultsStore sharedSuite);

  ui::View body(const ui::Environment& environment);
  // The app's field that has the keys ("aboutMe.1"), empty when none.
  std::string focusedAppField();
  ui::View screenBody();
  void showKeyboard();
  void hideKeyboard();
  bool isLumenoInUse() const;
  // Shows the keyboard now in use after a switch of keyboards.
  void switchKeyboards();
  // What this phone's keyboard menus talk to.
  menu::MenuServices menuServices();
  // Whether the phone's keyboard is up under a field of the containing app.
  bool isAppKeyboardUp() const;
  // Tells the status observer when who answers completions has changed.
  void refreshStatus();
  // Reads the status again every kStatusRefreshInterval while it is watched, and brings the app's
  // pages up to date with settings another process stored.
  void scheduleStatusRefresh();
  // Makes sure the committed frame is the current state's before looking things up in it.
  void renderIfNeeded();

  platform::RunLoop* loop_;
  DeviceOptions options_;
  host::DeviceState state_;
  std::shared_ptr<keyboard::Application> application_;
  ChatApp chat_;
  ContainingApp containingApp_;
  host::KeyboardContext appKeyboardContext_;
  keyboard::TypingKeyboard appKeyboard_;
  std::string appKeysField_;  // the field the app's keys were last opened for (focusedAppField)
  SettingsApp settingsApp_;
  PhotoLibrary photoLibrary_;
  PhotoPickerSheet photoPicker_;

  Screen screen_ = Screen::chat;
  // For each screen, the one it was last opened from.
  std::map<Screen, Screen> openedFrom_;
  bool isFieldFocused_ = false;
  std::vector<std::string> openedURLs_;
  std::shared_ptr<keyboard::KeyboardViewController> keyboard_;
  host::KeyboardContext phoneKeyboardContext_;
  std::optional<keyboard::TypingKeyboard> phoneKeyboard_;

  std::function<void(const nlohmann::json& status)> statusObserver_;
  nlohmann::json lastStatus_;
  platform::TaskHandle statusRefresh_;

  ui::ViewHost viewHost_;
  platform::NotificationCenter::Subscription hostTextChanges_;
  platform::NotificationCenter::Subscription inputModeChanges_;
  platform::TaskHandle keyboardSwitch_;
};

}  // namespace lumeno::sim
