#pragma once
// The phone's photo picker as the menu sees it: a port that the simulated phone implements.
// The menu sets its `showPhotoPicker` flag and presents the picker; the picker hands back the
// chosen photo (the menu's `uploadItem`) when it closes.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/error.h"

namespace lumeno::menu {

// One photo chosen in the picker. Its bytes are loaded on demand, like a picker item on the phone.
class PickedPhoto {
 public:
  // The file's bytes (PNG or JPEG), std::nullopt when the item has no data, or the load's error.
  using LoadCompletion =
      std::move_only_function<void(platform::Result<std::optional<std::string>>)>;

  virtual ~PickedPhoto() = default;
  // Calls `completion` exactly once, on the main run loop (never before this call returns).
  virtual void loadData(LoadCompletion completion) = 0;
};

class PhotoPicker {
 public:
  // The chosen photo, or nullptr when the picker was closed without a choice.
  using Completion = std::move_only_function<void(std::shared_ptr<PickedPhoto>)>;

  virtual ~PhotoPicker() = default;
  // Shows the picker, limited to images, one item. Calls `completion` exactly once, on the main
  // run loop, when it closes.
  virtual void present(Completion completion) = 0;
};

}  // namespace lumeno::menu
