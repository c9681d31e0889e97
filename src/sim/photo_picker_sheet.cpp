#include "sim/photo_picker_sheet.h"

#include <utility>
#include <vector>

#include "ui/views.h"

namespace lumeno::sim {

namespace {

// A picked library photo; its bytes are read when the menu loads it.
class LibraryPhoto final : public menu::PickedPhoto {
 public:
  LibraryPhoto(platform::Result<std::string> bytes, platform::RunLoop& loop)
      : bytes_(std::move(bytes)), loop_(&loop) {}

  void loadData(LoadCompletion completion) override {
    platform::Result<std::optional<std::string>> loaded =
        bytes_ ? platform::Result<std::optional<std::string>>(*bytes_)
               : std::unexpected(bytes_.error());
    loop_->post([completion = std::move(completion), loaded = std::move(loaded)]() mutable {
      completion(std::move(loaded));
    });
  }

 private:
  platform::Result<std::string> bytes_;
  platform::RunLoop* loop_;
};

constexpr double kThumbnailSide = 110;

}  // namespace

void PhotoPickerSheet::present(Completion completion) {
  if (completion_) close(nullptr);
  completion_ = std::move(completion);
}

platform::Result<void> PhotoPickerSheet::pick(std::string_view name) {
  if (!completion_) {
    return platform::fail(std::string(kPhotoLibraryErrorDomain),
                          static_cast<int>(PhotoLibraryError::noSuchPhoto),
                          "the photo picker is not open");
  }
  auto bytes = library_->data(name);
  if (!bytes) return std::unexpected(bytes.error());
  close(std::make_shared<LibraryPhoto>(std::move(bytes), *loop_));
  return {};
}

void PhotoPickerSheet::cancel() {
  if (completion_) close(nullptr);
}

void PhotoPickerSheet::close(std::shared_ptr<menu::PickedPhoto> photo) {
  auto completion = *std::exchange(completion_, std::nullopt);
  loop_->post([completion = std::move(completion), photo = std::move(photo)]() mutable {
    completion(std::move(photo));
  });
}

ui::View PhotoPickerSheet::body() {
  std::vector<ui::View> photos;
  for (const auto& name : library_->names()) {
    photos.push_back(
        ui::Button(ui::VStack({ui::Image(std::string(kPhotoImagePrefix) + name) |
                                   ui::resizable(ui::ContentMode::fill) |
                                   ui::frame(kThumbnailSide, kThumbnailSide) |
                                   ui::clip(ui::Shape::roundedRectangle(6)),
                               ui::Text(name) | ui::font(ui::Font::caption()) | ui::lineLimit(1)}),
                   [this, name] { (void)pick(name); }) |
        ui::id("photo." + name));
  }
  const auto titleBar = ui::HStack({
      ui::Button("Cancel", [this] { cancel(); }) | ui::id("picker.cancel"),
      ui::Spacer(),
      ui::Text("Photos") | ui::font(ui::Font::headline()),
      ui::Spacer(),
      ui::Spacer() | ui::frame({.width = 60}),
  });
  return ui::VStack(
             {titleBar | ui::padding(),
              ui::ScrollView(ui::VStack(std::move(photos), {.spacing = 12}) | ui::padding())},
             {.spacing = 0}) |
         ui::frame({.maxWidth = ui::kInfinity, .maxHeight = ui::kInfinity}) |
         ui::background(ui::Color::secondarySystemBackground()) | ui::id("photoPicker");
}

}  // namespace lumeno::sim
