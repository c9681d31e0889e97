#pragma once
// What the browser display needs of a simulated phone. The device implements it; the web server
// calls it only on the main run loop, never from its own threads.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace lumeno::sim {

struct ImageData {
  std::string contentType;  // "image/png" or "image/jpeg"
  std::string bytes;
};

inline constexpr std::string_view kHomeAction = "home";

class WebPhone {
 public:
  virtual ~WebPhone() = default;

  // The committed frame: {"frame", "appearance", "animation", "root"}.
  virtual nlohmann::json currentFrame() const = 0;
  // Called with every newly committed frame.
  virtual void setFrameObserver(std::function<void(const nlohmann::json& frame)> observer) = 0;
  // {"backend": what answers completions, "isOffline": whether that is the offline responder}.
  virtual nlohmann::json status() const = 0;
  // Called with the new status whenever it changes (the user chose another back end).
  virtual void setStatusObserver(std::function<void(const nlohmann::json& status)> observer) = 0;

  // A tap on an action of the committed frame; `textOffset` is where in its text it landed, in
  // grapheme clusters, when it landed on text. kHomeAction is the phone's home indicator, which
  // is not part of any app's views.
  virtual platform::Result<void> tap(std::string_view action, std::optional<int> textOffset) = 0;
  // A key of the computer's keyboard: one character, "Backspace", "Enter", "Shift" or "Escape"
  // (leaves what the screen offers a way out of, such as the keyboard's typed-details row).
  virtual platform::Result<void> pressKey(std::string_view key) = 0;
  // The same key held down until released: "Backspace" repeats on the phone while held; any other
  // key is pressed once and its release ignored. A held key is let go by itself unless it is held
  // again within a second (keyboard::kHoldConfirmTimeout) to confirm that it is still down.
  virtual platform::Result<void> holdKey(std::string_view key) = 0;
  virtual platform::Result<void> releaseKey(std::string_view key) = 0;
  // A holdable view of the committed frame ("holdable" in the frame, as the delete key) held down
  // by a pointer and let go, held again to confirm as holdKey is. Letting go of a view that is
  // gone is no error.
  virtual platform::Result<void> holdAction(std::string_view action) = 0;
  virtual platform::Result<void> releaseAction(std::string_view action) = 0;
  // Lets go of whatever is held down: whoever held it is gone (a tab closed or lost its stream).
  virtual void releaseHeldKeys() = 0;
  // Text typed or pasted on the computer that is not one key of the phone's keyboard (accented
  // letters, emoji, a pasted paragraph): inserted as it is through the keyboard on screen.
  virtual platform::Result<void> insertText(std::string_view text) = 0;
  // Gives the text field with that identity the focus (the phone's keyboard types into it), or
  // takes it away when `isFocused` is false (Tab moved on to a button).
  virtual platform::Result<void> focusField(std::string_view field, bool isFocused) = 0;
  // Adds an image to the photo library; refuses anything that is not a PNG or JPEG image.
  virtual platform::Result<void> addPhoto(std::string name, std::string bytes) = 0;
  virtual void setDarkAppearance(bool isDark) = 0;
  // An image that the frame names (Image views), or none.
  virtual std::optional<ImageData> image(std::string_view name) const = 0;
};

}  // namespace lumeno::sim
