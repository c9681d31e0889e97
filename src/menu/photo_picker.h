#pragma once
// The phone's photo picker as the menu sees it: a port that the simulated phone implements.
// The menu sets its `showPhotoPicker` flag and presents the picker; the picker hands back the
// chosen photo (the menu's `uploadItem`) when it closes.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

  // The chosen photos in the order picked (the order of the conversation), none when the picker
  // was closed without a choice.
  using SeveralCompletion =
      std::move_only_function<void(std::vector<std::shared_ptr<PickedPhoto>>)>;

  virtual ~PhotoPicker() = default;
  // Shows the picker, limited to images, one item. Calls `completion` exactly once, on the main
  // run loop, when it closes.
  virtual void present(Completion completion) = 0;
  // Shows the picker, limited to images, up to `maxCount` items: a tap on one still picks it at
  // once, and the user may instead select several, numbered in the order picked, and close with
  // them. Calls `completion` exactly once, on the main run loop, when it closes. A picker that
  // offers one item only hands over that one.
  virtual void presentSeveral(std::size_t maxCount, SeveralCompletion completion) {
    (void)maxCount;
    present([completion = std::move(completion)](std::shared_ptr<PickedPhoto> photo) mutable {
      std::vector<std::shared_ptr<PickedPhoto>> photos;
      if (photo) photos.push_back(std::move(photo));
      completion(std::move(photos));
    });
  }
};

}  // namespace lumeno::menu
