#include <memory>
#include <string>

#include "keyboard/keyboard_view_controller.h"
#include "platform/run_loop.h"

namespace lumeno::keyboard {

platform::Result<Application*> KeyboardViewController::sharedApplication() {
  for (Responder* responder = this; responder != nullptr; responder = responder->nextResponder()) {
    if (Application* application = responder->asApplication()) return application;
  }
  return platform::fail(std::string(kSharedApplicationErrorDomain), 1, "");
}

void KeyboardViewController::openLink(std::string_view link) {
  auto application = sharedApplication();
  auto* loop = platform::RunLoop::current();
  if (!application || loop == nullptr) return;
  // Opened after the tap handler has returned, like a zero-delay perform on the phone; a released
  // application (or one not owned by a shared_ptr) is skipped.
  loop->post([target = (*application)->weak_from_this(), url = std::string(link)] {
    if (auto app = target.lock()) app->openURL(url);
  });
}

void KeyboardViewController::openSystemSettings() {
  openLink(kOpenSettingsURLString);
}

}  // namespace lumeno::keyboard
