#pragma once
// The phone's photo picker: a sheet over the screen that lists the photo library's images and
// closes with one chosen photo, or none when cancelled. The menu presents it through the
// menu::PhotoPicker port; the user (or the Driver) taps a photo or "Cancel". Presented for several
// photos, it also offers "Select": then each tap selects a photo (numbered in the order picked)
// or takes it out again, and "Done" closes with the selection.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  void presentSeveral(std::size_t maxCount, SeveralCompletion completion) override;
  bool isPresented() const { return completion_.has_value(); }

  // Closes the sheet with the photo called `name`; an error (and the sheet stays) when there is
  // none or the sheet is not shown.
  platform::Result<void> pick(std::string_view name);
  void cancel();
  // Starts selecting several photos (when the menu asked for several); while selecting, a tap
  // selects or takes out.
  void startSelecting();
  bool isSelecting() const { return isSelecting_; }
  // Selects the photo called `name` after those selected, or takes it out when it is selected;
  // an error when there is none, the picker does not select, or `maxCount` are selected.
  platform::Result<void> toggle(std::string_view name);
  // Closes with the selected photos in the order picked; an error when none is selected.
  platform::Result<void> finishSelecting();
  const std::vector<std::string>& selection() const { return selection_; }

  // The sheet: a title bar with "Cancel", then one button per photo (id "photo.<name>").
  ui::View body();

 private:
  void close(std::vector<std::shared_ptr<menu::PickedPhoto>> photos);
  ui::View thumbnail(const std::string& name);

  PhotoLibrary* library_;
  platform::RunLoop* loop_;
  std::optional<SeveralCompletion> completion_;
  std::size_t maxCount_ = 1;
  bool isSelecting_ = false;
  std::vector<std::string> selection_;
};

}  // namespace lumeno::sim
