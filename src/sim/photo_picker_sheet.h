#pragma once
// The phone's photo picker: a sheet over the screen that lists the photo library's images and
// closes with one chosen photo, or none when cancelled. The menu presents it through the
// menu::PhotoPicker port; the user (or the Driver) taps a photo or "Cancel".

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "menu/photo_picker.h"
#include "platform/error.h"
#include "platform/run_loop.h"
#include "sim/photo_library.h"
#include "ui/view.h"

namespace lumeno::sim {

// The name under which Image views show a library photo: "photo:" followed by its name.
inline constexpr std::string_view kPhotoImagePrefix = "photo:";

class PhotoPickerSheet final : public menu::PhotoPicker {
 public:
  // `library` and `loop` must outlive the sheet.
  PhotoPickerSheet(PhotoLibrary& library, platform::RunLoop& loop)
      : library_(&library), loop_(&loop) {}

  // A second presentation while one is open closes the first without a choice.
  void present(Completion completion) override;
  bool isPresented() const { return completion_.has_value(); }

  // Closes the sheet with the photo called `name`; an error (and the sheet stays) when there is
  // none or the sheet is not shown.
  platform::Result<void> pick(std::string_view name);
  void cancel();

  // The sheet: a title bar with "Cancel", then one button per photo (id "photo.<name>").
  ui::View body();

 private:
  void close(std::shared_ptr<menu::PickedPhoto> photo);

  PhotoLibrary* library_;
  platform::RunLoop* loop_;
  std::optional<Completion> completion_;
};

}  // namespace lumeno::sim
