/*
 * Automates the simulated phone step by step for tests and the command line. Each step runs
 * through the device, and `settle` is called around it so that queued tasks run and a fresh frame
 * is rendered. Lookups, taps and typing then see the screen that the previous step produced.
 */
#include "sim/driver.h"

#include <string>

#include "platform/unicode_text.h"

namespace lumeno::sim {

// Drains every ready task, then renders if the host asks for it or if no frame exists yet. With
// frame number 0 the render tree would be empty, so label lookups would fail.
void Driver::settle() {
  device_->loop().runUntilIdle();
  auto& host = device_->viewHost();
  if (host.needsRender() || host.frameNumber() == 0) host.renderNow();
}

platform::Result<void> Driver::tap(std::string_view labelOrId) {
  settle();
  auto tapped = device_->tapLabel(labelOrId);
  settle();
  return tapped;
}

// Typing works in grapheme clusters, so a letter followed by a combining mark is sent as one
// character. The loop settles before each character so the keyboard's layer and shift reflect the
// previous key. It stops at the first failure, and the characters already typed stay in the field.
platform::Result<void> Driver::type(std::string_view text) {
  const std::size_t count = platform::graphemeCount(text);
  for (std::size_t i = 0; i < count; ++i) {
    settle();
    if (auto typed = device_->typeCharacter(platform::graphemeSlice(text, i, 1)); !typed) {
      return typed;
    }
  }
  settle();
  return {};
}

platform::Result<void> Driver::pickPhoto(std::string_view name) {
  settle();
  if (!device_->photoPicker().isPresented()) {
    return platform::fail(std::string(kDeviceErrorDomain), 1, "the photo picker is not open");
  }
  return tap("photo." + std::string(name));
}

// If a photo tap fails, the method returns at once and leaves the picker in selection mode without
// tapping "Done".
platform::Result<void> Driver::pickPhotos(const std::vector<std::string>& names) {
  settle();
  if (!device_->photoPicker().isPresented()) {
    return platform::fail(std::string(kDeviceErrorDomain), 1, "the photo picker is not open");
  }
  if (auto selecting = tap("picker.select"); !selecting) return selecting;
  for (const std::string& name : names) {
    if (auto picked = tap("photo." + name); !picked) return picked;
  }
  return tap("picker.done");
}

bool Driver::isOnScreen(std::string_view labelOrId) {
  settle();
  return device_->viewHost().tree().findAction(labelOrId).has_value();
}

// The final `settle` can itself run tasks that make the condition true, so the condition is
// checked once more after it.
bool Driver::runUntil(const std::function<bool()>& condition, platform::Duration timeout) {
  const bool held = device_->loop().runUntil(condition, timeout);
  settle();
  return held || condition();
}

std::string Driver::outline() {
  settle();
  return device_->viewHost().outline();
}

}  // namespace lumeno::sim
