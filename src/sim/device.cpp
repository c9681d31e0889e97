#include "sim/device.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "keyboard/key_layout.h"
#include "menu/menu_services.h"
#include "platform/console.h"
#include "sim/failure_sentence.h"
#include "sim/springboard.h"
#include "sim/tap_caret.h"
#include "ui/views.h"

namespace lumeno::sim {

namespace {

// The application object of the phone: opens URLs by switching the device's screen.
class PhoneApplication final : public keyboard::Application {
 public:
  explicit PhoneApplication(Device& device) : device_(&device) {}
  void openURL(std::string_view url) override { device_->openURL(url); }

 private:
  Device* device_;
};

// The key that moves the typing keyboard from `from` one step towards `to`.
std::string_view layerSwitchKey(keyboard::KeyLayer from, keyboard::KeyLayer to) {
  using keyboard::KeyLayer;
  if (to == KeyLayer::letters) return "key.abc";
  if (from == KeyLayer::numbers) return "key.symbols";
  return "key.123";
}

platform::Error deviceError(std::string description) {
  return {std::string(kDeviceErrorDomain), 1, std::move(description)};
}

}  // namespace

platform::Result<std::unique_ptr<Device>> Device::create(platform::RunLoop& loop,
                                                         DeviceOptions options) {
  auto standardSuite = platform::DefaultsStore::openStandard();
  if (!standardSuite) return std::unexpected(standardSuite.error());
  auto sharedSuite = platform::DefaultsStore::open(platform::DefaultsStore::kSharedSuite);
  if (!sharedSuite) return std::unexpected(sharedSuite.error());

  std::unique_ptr<Device> device(
      new Device(loop, std::move(options), *std::move(standardSuite), *std::move(sharedSuite)));
  const bool isEnabled =
      device->options_.enableKeyboard || device->settingsApp_.isKeyboardEnabled();
  if (auto enabled = device->settingsApp_.setKeyboardEnabled(isEnabled); !enabled) {
    return std::unexpected(enabled.error());
  }
  device->state_.setFullAccess(device->options_.hasFullAccess);
  return device;
}

Device::Device(platform::RunLoop& loop, DeviceOptions options,
               platform::DefaultsStore standardSuite, platform::DefaultsStore sharedSuite)
    : loop_(&loop),
      options_(std::move(options)),
      state_(std::move(standardSuite)),
      application_(std::make_shared<PhoneApplication>(*this)),
      chat_(loop, options_.hostText, [this](bool isFocused) { setFieldFocused(isFocused); }),
      containingApp_(
          std::move(sharedSuite),
          std::make_unique<BackEndPage>(
              loop, options_.backEnd, [this] { refreshStatus(); },
              [this] { viewHost_.invalidate(); }),
          [this](std::string_view url) { openURL(url); }, [this](Screen screen) { show(screen); },
          BackLink{[this] { return backScreen(); }, [this] { goBack(); }},
          [this] { viewHost_.invalidate(); }),
      appKeyboardContext_(containingApp_.textInput()),
      appKeyboard_(appKeyboardContext_, {.invalidate = [this] { viewHost_.invalidate(); }}),
      settingsApp_(state_, BackLink{[this] { return backScreen(); }, [this] { goBack(); }}),
      photoLibrary_(options_.photoDirectory, options_.addedPhotoDirectory),
      photoPicker_(photoLibrary_, loop),
      phoneKeyboardContext_(chat_.field()),
      viewHost_([this](const ui::Environment& environment) { return body(environment); },
                {.loop = &loop, .environment = {}}),
      // Host text changes reach the screen through the keyboard's report of them.
      hostTextChanges_(platform::NotificationCenter::defaultCenter().observe(
          std::string(keyboard::kButtonClickedNotification), [this] { viewHost_.invalidate(); })),
      // On a later turn: the switch usually comes from a key of the keyboard it takes away.
      inputModeChanges_(state_.notificationCenter().observe(
          std::string(host::kCurrentInputModeDidChangeNotification), [this] {
            keyboardSwitch_ =
                loop_->postDelayed(platform::Duration::zero(), [this] { switchKeyboards(); });
          })) {
  // The containing app's fields hold addresses, model names, keys and short facts, not sentences.
  appKeyboard_.setCapitalizesSentences(false);
}

Device::~Device() {
  hideKeyboard();
  if (keyboard_) keyboard_->setNextResponder(nullptr);
  chat_.field().setInputDelegate({});
}

menu::MenuServices Device::menuServices() {
  menu::MenuServices services =
      options_.menuServices ? options_.menuServices() : menu::MenuServices{};
  services.photoPicker = &photoPicker_;
  return services;
}

bool Device::openURL(std::string_view url) {
  const auto screen = screenForURL(url);
  if (!screen) return false;
  openedURLs_.emplace_back(url);
  show(*screen);
  return true;
}

Screen Device::backScreen() const {
  const auto from = openedFrom_.find(screen_);
  return from == openedFrom_.end() ? Screen::chat : from->second;
}

void Device::show(Screen screen) {
  if (screen == screen_) return;
  // Returning along the way the current screen was reached (a page's Back, Lumeno's settings
  // from one of its pages) keeps where each was opened from; the home screen is opened from
  // nowhere.
  bool isReturn = screen == Screen::springboard;
  auto at = openedFrom_.find(screen_);
  // The way back has at most one step per screen (it never loops: a screen on it is never
  // recorded as opened from a later one).
  for (std::size_t steps = 0; !isReturn && at != openedFrom_.end() && steps < openedFrom_.size();
       ++steps) {
    isReturn = at->second == screen;
    at = openedFrom_.find(at->second);
  }
  if (!isReturn) openedFrom_[screen] = screen_;
  if (screen_ == Screen::chat) hideKeyboard();
  screen_ = screen;
  if (screen_ == Screen::chat && isFieldFocused_) showKeyboard();
  viewHost_.invalidate();
  // Another process (`lumeno backend set`) may have changed the back end meanwhile.
  refreshStatus();
}

bool Device::isAppKeyboardUp() const {
  return containingApp_.isTyping(screen_);
}

void Device::setFieldFocused(bool isFocused) {
  if (isFocused == isFieldFocused_) return;
  isFieldFocused_ = isFocused;
  if (isFocused) {
    showKeyboard();
  } else {
    hideKeyboard();
    // The phone releases the keyboard when no field needs it any more.
    if (keyboard_) keyboard_->setNextResponder(nullptr);
    chat_.field().setInputDelegate({});
    keyboard_.reset();
  }
  viewHost_.invalidate();
}

bool Device::isLumenoInUse() const {
  return state_.activeKeyboard() == keyboard::kKeyboardBundleId;
}

void Device::showKeyboard() {
  if (screen_ != Screen::chat || !isFieldFocused_) return;
  if (!isLumenoInUse()) {
    if (phoneKeyboard_ || !state_.activeKeyboard()) return;
    const bool hasOtherKeyboards =
        std::ranges::count_if(state_.activeInputModes(), &host::InputMode::isDisplayed) > 1;
    keyboard::TypingKeyboardActions actions{.invalidate = [this] { viewHost_.invalidate(); }};
    if (hasOtherKeyboards) actions.nextKeyboard = [this] { state_.advanceToNextInputMode(); };
    phoneKeyboard_.emplace(phoneKeyboardContext_, std::move(actions));
    return;
  }
  if (!keyboard_) {
    keyboard_ = std::make_shared<keyboard::KeyboardViewController>(
        state_, chat_.field(),
        keyboard_home::smartKeyboardViewFactory([this] { return menuServices(); }));
    keyboard_->setNextResponder(application_.get());
    chat_.field().setInputDelegate(keyboard_);
  }
  if (keyboard_->isVisible()) return;
  keyboard_->keyboardWillAppear();
  if (auto* view = keyboardView()) view->setInvalidate([this] { viewHost_.invalidate(); });
}

void Device::hideKeyboard() {
  // A delete held down stops with the keyboard that repeats it.
  releaseHeldKeys();
  phoneKeyboard_.reset();
  if (keyboard_) keyboard_->keyboardDidDisappear();
}

void Device::switchKeyboards() {
  const bool showsLumeno = keyboardView() != nullptr;
  if (showsLumeno == isLumenoInUse() && phoneKeyboard_.has_value() == !isLumenoInUse()) return;
  hideKeyboard();
  showKeyboard();
  viewHost_.invalidate();
}

keyboard_home::SmartKeyboardView* Device::keyboardView() {
  if (!keyboard_ || !keyboard_->isVisible()) return nullptr;
  return dynamic_cast<keyboard_home::SmartKeyboardView*>(keyboard_->rootView().get());
}

keyboard::TypingKeyboard* Device::typingKeyboard() {
  if (isAppKeyboardUp()) return &appKeyboard_;
  if (auto* view = keyboardView()) return &view->typingKeyboard();
  return phoneKeyboard_ ? &*phoneKeyboard_ : nullptr;
}

ui::View Device::screenBody() {
  const bool typesIntoChat = !keyboard_ || !keyboard_->keyboardContext().isTextFieldActive();
  switch (screen_) {
    case Screen::springboard:
      return springboard([this](Screen screen) { show(screen); });
    case Screen::chat:
      return chat_.body(isFieldFocused_, typesIntoChat);
    case Screen::containingSettings:
      return containingApp_.settingsPage();
    case Screen::containingHelp:
      return containingApp_.helpPage();
    case Screen::containingBackEnd:
      return containingApp_.backEndPage();
    case Screen::containingTone:
      return containingApp_.tonePage();
    case Screen::containingAboutMe:
      return containingApp_.aboutMePage();
    case Screen::containingHistory:
      return containingApp_.historyPage();
    case Screen::systemSettings:
      return settingsApp_.body();
  }
  return chat_.body(isFieldFocused_, typesIntoChat);
}

std::string Device::focusedAppField() {
  if (screen_ == Screen::containingAboutMe) {
    if (auto field = containingApp_.aboutMe().focusedField()) {
      return "aboutMe." + std::to_string(static_cast<int>(*field));
    }
  } else if (screen_ == Screen::containingBackEnd) {
    if (auto field = containingApp_.backEnd().focusedField()) {
      return "backEnd." + std::to_string(static_cast<int>(*field));
    }
  }
  return {};
}

ui::View Device::body(const ui::Environment& environment) {
  std::vector<ui::View> parts{screenBody() |
                              ui::frame({.maxWidth = ui::kInfinity, .maxHeight = ui::kInfinity})};
  if (isAppKeyboardUp()) {
    // The back end's URL field takes a web address: its keyboard has "/", "." and ".com".
    const bool typesURL = screen_ == Screen::containingBackEnd &&
                          containingApp_.backEnd().focusedField() == BackEndField::url;
    appKeyboard_.setKind(typesURL ? keyboard::KeyboardKind::url : keyboard::KeyboardKind::text);
    // A field opens on the layer its kind asks for: the age its digits, any other the letters.
    if (std::string field = focusedAppField(); field != appKeysField_) {
      const bool typesNumber = screen_ == Screen::containingAboutMe &&
                               containingApp_.aboutMe().focusedField() == prompt::AboutMeField::age;
      appKeyboard_.openOn(typesNumber ? keyboard::KeyLayer::numbers : keyboard::KeyLayer::letters);
      appKeysField_ = std::move(field);
    }
    parts.push_back(appKeyboard_.body());
  } else if (auto* keyboard = keyboardView()) {
    parts.push_back(keyboard->body(environment));
  } else if (phoneKeyboard_) {
    parts.push_back(phoneKeyboard_->body());
  }
  if (!isAppKeyboardUp()) appKeysField_.clear();
  // The screen is always the first layer, with the photo picker over it while it is presented: a
  // sheet over a view leaves the view as it is (an explanation card under it is not shown anew).
  std::vector<ui::View> layers{ui::VStack(std::move(parts), {.spacing = 0})};
  if (photoPicker_.isPresented()) layers.push_back(photoPicker_.body());
  return ui::ZStack(std::move(layers)) | ui::id("phone");
}

void Device::renderIfNeeded() {
  if (viewHost_.needsRender() || viewHost_.frameNumber() == 0) viewHost_.renderNow();
}

platform::Result<void> Device::tapLabel(std::string_view labelOrId) {
  renderIfNeeded();
  const auto action = viewHost_.tree().findAction(labelOrId);
  if (!action) {
    std::string message = "\"";
    message.append(labelOrId).append("\" is not on screen");
    return std::unexpected(deviceError(std::move(message)));
  }
  return viewHost_.tap(*action);
}

platform::Result<void> Device::typeCharacter(std::string_view character) {
  // Shift follows the text before the insertion point as of the current frame.
  renderIfNeeded();
  auto* typing = typingKeyboard();
  if (typing == nullptr) return std::unexpected(deviceError("the keyboard is not on screen"));
  const auto location = keyboard::locateKey(character);
  if (!location) return insertText(character);
  const auto& keys = *typing;
  const keyboard::KeyLayer shownLayer = keys.layer();
  const bool isOnEveryLayer = location->id == "key.space" || location->id == "key.return";
  for (int step = 0; step < 2 && !isOnEveryLayer && keys.layer() != location->layer; ++step) {
    if (auto switched = tapLabel(layerSwitchKey(keys.layer(), location->layer)); !switched) {
      return switched;
    }
  }
  if (location->layer == keyboard::KeyLayer::letters && !isOnEveryLayer) {
    const bool wantsShift = location->needsShift;
    for (int step = 0; step < 2 && (keys.shift() != keyboard::ShiftState::off) != wantsShift;
         ++step) {
      if (auto shifted = tapLabel("key.shift"); !shifted) return shifted;
    }
  }
  if (auto typed = tapLabel(location->id); !typed) return typed;
  // A character typed on the computer's keyboard leaves the phone's keyboard as it found it, as
  // a phone does with a hardware keyboard: a "?" does not leave the numbers up for the next
  // letters. The character is typed even if the keyboard went away with it.
  for (int step = 0; step < 2 && typingKeyboard() == typing && typing->layer() != shownLayer;
       ++step) {
    if (!tapLabel(layerSwitchKey(typing->layer(), shownLayer))) break;
  }
  return {};
}

nlohmann::json Device::currentFrame() const {
  return viewHost_.json();
}

void Device::setFrameObserver(std::function<void(const nlohmann::json& frame)> observer) {
  if (!observer) {
    viewHost_.setCommitObserver({});
    return;
  }
  // An answer that came in is told before the frame that shows it.
  viewHost_.setCommitObserver([this, observer = std::move(observer)] {
    static const nlohmann::json::json_pointer kAnswerCount("/answer/count");
    static const nlohmann::json::json_pointer kFailureCount("/failure/count");
    if (statusObserver_ && options_.backEnd &&
        (options_.backEnd->lastAnswer().count !=
             lastStatus_.value(kAnswerCount, std::uint64_t{0}) ||
         options_.backEnd->lastFailure().count !=
             lastStatus_.value(kFailureCount, std::uint64_t{0})))
      refreshStatus();
    observer(viewHost_.json());
  });
}

namespace {

// The status's "failure": none yet is all zero and false.
nlohmann::json failureJson(const LastFailure& failure) {
  return {{"status", failure.status},
          {"message", failure.message},
          {"count", failure.count},
          {"isFailing", failure.isFailing},
          {"isUpstreamUnreachable", failure.isUpstreamUnreachable},
          {"cause", failure.count > 0 ? failureSentence(failure) : std::string()}};
}

}  // namespace

nlohmann::json Device::status() const {
  nlohmann::json status = {{"backend", ""},
                           {"isOffline", false},
                           {"place", ""},
                           {"reader", options_.reader},
                           {"answer", {{"model", ""}, {"count", 0}}},
                           {"failure", failureJson({})}};
  if (options_.backEnd == nullptr) return status;
  const AnsweringBackEnd answering = options_.backEnd->answering();
  const LastAnswer answer = options_.backEnd->lastAnswer();
  status["backend"] = answering.description;
  status["isOffline"] = answering.isOffline;
  status["place"] = answering.place;
  status["answer"] = {{"model", answer.model}, {"count", answer.count}};
  const LastFailure failure = options_.backEnd->lastFailure();
  status["failure"] = failureJson(failure);
  return status;
}

void Device::setStatusObserver(std::function<void(const nlohmann::json& status)> observer) {
  statusObserver_ = std::move(observer);
  lastStatus_ = status();
  statusRefresh_.cancel();
  if (statusObserver_) scheduleStatusRefresh();
}

void Device::scheduleStatusRefresh() {
  statusRefresh_ = loop_->postDelayed(kStatusRefreshInterval, [this] {
    // The app's pages show what is stored, also after `lumeno backend reset` or `lumeno about`.
    if (containingApp_.followStoredSettings()) viewHost_.invalidate();
    refreshStatus();
    scheduleStatusRefresh();
  });
}

void Device::refreshStatus() {
  if (!statusObserver_) return;
  nlohmann::json now = status();
  if (now == lastStatus_) return;
  lastStatus_ = now;
  statusObserver_(lastStatus_);
}

platform::Result<void> Device::tap(std::string_view action, std::optional<int> textOffset) {
  if (action == kHomeAction) {
    show(Screen::springboard);
    return {};
  }
  // An identity ends in "#<id>" for a view with an explicit id.
  const std::string_view fieldId = kChatFieldId;
  const bool isMessageField = action.size() > fieldId.size() && action.ends_with(fieldId) &&
                              action[action.size() - fieldId.size() - 1] == '#';
  if (isMessageField && textOffset && *textOffset >= 0) {
    setFieldFocused(true);
    chat_.field().setInsertionPoint(
        caretForTap(chat_.field().text(), static_cast<std::size_t>(*textOffset)));
    viewHost_.invalidate();
    return {};
  }
  return viewHost_.tap(action);
}

platform::Result<void> Device::pressKey(std::string_view key) {
  if (key == "Backspace") return tapLabel("key.delete");
  if (key == "Enter") return typeCharacter("\n");
  if (key == "Shift") return tapLabel("key.shift");
  if (key == "Escape") {
    viewHost_.exitCommand();
    return {};
  }
  return typeCharacter(key);
}

platform::Result<void> Device::holdKey(std::string_view key) {
  if (key != "Backspace") return pressKey(key);
  auto* keys = typingKeyboard();
  if (keys == nullptr) return std::unexpected(deviceError("the keyboard is not on screen"));
  keys->hold(*keyboard::findKey("key.delete"));
  viewHost_.invalidate();
  return {};
}

platform::Result<void> Device::releaseKey(std::string_view key) {
  // A release that finds no keyboard is harmless: the repeat ended with the keyboard.
  if (key == "Backspace") releaseHeldKeys();
  return {};
}

platform::Result<void> Device::holdAction(std::string_view action) {
  return viewHost_.setHeld(action, true);
}

platform::Result<void> Device::releaseAction(std::string_view action) {
  return viewHost_.setHeld(action, false);
}

void Device::releaseHeldKeys() {
  if (auto* keys = typingKeyboard()) keys->release();
}

platform::Result<void> Device::insertText(std::string_view text) {
  auto* keys = typingKeyboard();
  if (keys == nullptr) return std::unexpected(deviceError("the keyboard is not on screen"));
  // Line ends as the phone writes them; other control characters have no place in a message.
  std::string typed;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r') {
      typed += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c >= 0x20 || c == '\n' || c == '\t') {
      if (c != 0x7f) typed += text[i];
    }
  }
  if (typed.empty()) return std::unexpected(deviceError("there is no text to type"));
  keys->insertText(typed);
  viewHost_.invalidate();
  return {};
}

platform::Result<void> Device::focusField(std::string_view field, bool isFocused) {
  return viewHost_.setFocus(field, isFocused);
}

platform::Result<void> Device::addPhoto(std::string name, std::string bytes) {
  auto added = photoLibrary_.add(std::move(name), std::move(bytes));
  if (!added) return std::unexpected(added.error());
  for (const auto& removed : *added) {
    platform::consoleLog("[photos] \"" + removed + "\" was removed: the library keeps the " +
                         std::to_string(kMaxAddedPhotos) + " photos added last, " +
                         std::to_string(kMaxAddedPhotoBytes / (1024 * 1024)) + " MiB in all.");
  }
  viewHost_.invalidate();
  return {};
}

void Device::setDarkAppearance(bool isDark) {
  viewHost_.setAppearance(isDark ? ui::Appearance::dark : ui::Appearance::light);
}

std::optional<ImageData> Device::image(std::string_view name) const {
  if (!name.starts_with(kPhotoImagePrefix)) return std::nullopt;
  name.remove_prefix(kPhotoImagePrefix.size());
  auto bytes = photoLibrary_.data(name);
  auto type = photoLibrary_.contentType(name);
  if (!bytes || !type) return std::nullopt;
  return ImageData{*type, *std::move(bytes)};
}

}  // namespace lumeno::sim
