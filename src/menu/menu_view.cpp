/*
 * Builds the menu through make, which stores a weak self-pointer; asynchronous callbacks and
 * weakAction use it to reach the menu only while it is still alive. The constructor works out its
 * services: the OCR read configuration, the HTTP client, shared settings opened when none were
 * given, and explanation cards tied to those settings. Navigation goes through the page-stack
 * binding. selectPage pushes nodes at once but keeps input-taking leaves in tmpChild_ until their
 * input arrives. Most user actions begin by clearing notices, and hints are keyed by a SHA-256
 * digest of their text.
 */
#include "menu/menu_view.h"

#include <utility>

#include "keyboard/keyboard_view_controller.h"
#include "menu/failure_cause.h"
#include "platform/console.h"
#include "platform/sha256.h"
#include "ui/transaction.h"

namespace lumeno::menu {

namespace {

ocr::ReadServiceConfiguration readServiceFor(const MenuServices& services) {
  // A configuration handed over by the caller wins; otherwise a configured endpoint is used;
  // otherwise a default-constructed configuration is returned.
  if (services.readService) return *services.readService;
  if (auto endpoint = ocr::configuredReadEndpoint()) {
    return ocr::readServiceConfiguration(*endpoint);
  }
  return {};
}

}  // namespace

std::shared_ptr<MenuView> MenuView::make(Bindings bindings, MenuServices services) {
  std::shared_ptr<MenuView> menu(new MenuView(std::move(bindings), std::move(services)));
  // weakSelf_ is set once the shared pointer owns the menu, so every weak capture made afterwards
  // can lock it.
  menu->weakSelf_ = menu;
  return menu;
}

MenuView::MenuView(Bindings bindings, MenuServices services)
    : bindings_(std::move(bindings)),
      services_(std::move(services)),
      loop_(platform::RunLoop::current()),
      imageRecognition_(readServiceFor(services_),
                        services_.http ? *services_.http : net::HttpClient::shared()),
      // A one-line field: Return sends what was typed, as its send button does (typed keys reach
      // the field without a tap on the menu, so it asks to be drawn again). A conversation is
      // typed line by line: there Return starts a new line and the send button sends.
      inputField_(
          bindings_.inputText,
          [this] {
            // The submit runs inside an animation, then a redraw is requested, because typed keys
            // reach the field without going through a tap on the menu.
            ui::withAnimation([this] { submitTypedInput(); });
            invalidate();
          },
          [this] { return typedInputTakesLines(); }),
      cards_(nullptr) {
  // Settings are opened here only when the caller gave none; if opening fails, the error is logged
  // and the menu goes on without settings.
  if (!services_.settings) {
    if (auto opened = keyboard::SharedSettings::open()) {
      services_.settings.emplace(*std::move(opened));
    } else {
      platform::consoleLog("[error] " + opened.error().description);
    }
  }
  // The cards get a pointer into services_.settings, or nullptr when there are no settings.
  cards_ = ExplanationCards(services_.settings ? &*services_.settings : nullptr);
  if (services_.settings) tone_ = services_.settings->defaultTone();
}

MenuView::~MenuView() {
  // Typing must not go on into a field that is gone.
  setFocused(false);
  // Stopping the request keeps further pieces from being posted for this menu.
  if (stream_) stream_->request.stop();
}

ui::Action MenuView::weakAction(std::function<void(MenuView&)> action) const {
  return [weak = weakSelf_, action = std::move(action)] {
    // Once the menu is gone, the action does nothing.
    if (auto self = weak.lock()) action(*self);
  };
}

void MenuView::invalidate() const {
  if (bindings_.invalidate) bindings_.invalidate();
}

void MenuView::setPageStack(PageStack stack) {
  bindings_.pageStack.set(std::move(stack));
}

void MenuView::setFocused(bool isFocused) {
  isFocused_ = isFocused;
  host::KeyboardContext& context = bindings_.controller.keyboardContext();
  if (isFocused) {
    context.setActiveTextField(&inputField_);
  } else if (&context.textDocumentProxy() == &inputField_) {
    context.setActiveTextField(nullptr);
  }
}

void MenuView::toggleTonePicker() {
  clearNotices();
  showTonePicker_ = !showTonePicker_;
}

void MenuView::pickTone(std::optional<prompt::Tone> tone) {
  showTonePicker_ = false;
  tone_ = tone;
  // Changing the tone runs the last request again; nullopt is passed through as no tone.
  repeatRequest();
}

void MenuView::clearNotices() {
  screenshotNotice_.reset();
  showFailureCaption_ = false;
  failureCause_.reset();
}

completion::NetworkManager& MenuView::networkManager() const {
  return services_.networkManager ? *services_.networkManager
                                  : completion::NetworkManager::shared();
}

void MenuView::generationFailed(const platform::Error& failure) {
  // Text that cannot be sent is the user's to fix, not the server's fault.
  const bool isUnsendable = failure == completion::invalidTextError();
  // An invalid-text error shows its own description as the text to copy; any other failure shows
  // the fixed server error text.
  textToCopy_ = isUnsendable ? failure.description : std::string(kServerErrorText);
  showFailureCaption_ = true;
  failureCause_.reset();
  // A cause is shown only for server-side failures, and only while the network manager reports
  // that it is failing.
  if (const auto source = networkManager().lastFailure(); !isUnsendable && source.isFailing) {
    failureCause_ = menu::failureCause(source);
  }
  platform::consoleLog("Error: " + failure.description);
}

host::TextDocumentProxy& MenuView::hostProxy() const {
  return bindings_.controller.keyboardContext().hostProxy();
}

void MenuView::selectPage(const catalogue::ConditionalPageData& child) {
  clearNotices();
  // Nodes, and leaves that take no input, are pushed at once; other leaves wait in tmpChild_ while
  // the input options are shown.
  if (child.isNode() || !child.takesInput()) {
    ui::withAnimation([&] {
      PageStack stack = pageStack();
      stack.push_back(child);
      setPageStack(std::move(stack));
    });
    return;
  }
  tmpChild_ = child;
  platform::consoleLog("input not nil, showing input items");
  showInputOptions_ = true;
}

void MenuView::goBack() {
  clearNotices();
  // Leaving the page ends its answer where it is.
  stopStreaming();
  // Back closes the tone picker first, then the input options, and only then pops a page; the
  // stream is stopped in every one of these cases.
  if (showTonePicker_) {
    showTonePicker_ = false;
    return;
  }
  if (showInputOptions_) {
    showInputOptions_ = false;
    return;
  }
  PageStack stack = pageStack();
  if (stack.empty()) return;
  ui::withAnimation([&] {
    stack.pop_back();
    setPageStack(std::move(stack));
  });
}

std::string MenuView::dismissedKeys() const {
  return cards_.dismissedKeys();
}

std::string MenuView::selectedLanguage() const {
  return services_.settings ? services_.settings->selectedLanguage()
                            : std::string(keyboard::kDefaultLanguage);
}

std::optional<std::string> MenuView::visibleHintDigest() const {
  const PageStack stack = pageStack();
  // Returns nullopt when there is no page, the top page has no hint, or the hint's hex digest has
  // already been dismissed.
  if (stack.empty() || !stack.back().hint) return std::nullopt;
  std::string digest = platform::sha256Hex(*stack.back().hint);
  if (cards_.isDismissed(digest)) return std::nullopt;
  return digest;
}

void MenuView::countHintAppearance(const std::string& digest) {
  cards_.countAppearance(digest);
}

void MenuView::dismissHint(const std::string& digest) {
  cards_.dismiss(digest);
}

}  // namespace lumeno::menu
