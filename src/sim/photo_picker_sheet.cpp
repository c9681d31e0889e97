#include "sim/photo_picker_sheet.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "sim/phone_colors.h"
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

// Three columns across the phone's 390 points, two points apart.
constexpr std::size_t kColumns = 3;
constexpr double kGap = 2;
constexpr double kThumbnailSide = (390 - kGap * (kColumns - 1)) / kColumns;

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
  // A grid of square thumbnails, newest first, as the phone's photo picker shows the library.
  auto names = library_->names();
  std::ranges::reverse(names);
  std::vector<ui::View> rows;
  std::vector<ui::View> row;
  const auto endRow = [&] {
    while (!row.empty() && row.size() < kColumns)
      row.push_back(ui::Spacer() | ui::frame(kThumbnailSide, kThumbnailSide));
    if (!row.empty()) rows.push_back(ui::HStack(std::exchange(row, {}), {.spacing = kGap}));
  };
  for (const auto& name : names) {
    row.push_back(ui::Button(ui::Image(std::string(kPhotoImagePrefix) + name) |
                                 ui::resizable(ui::ContentMode::fill) |
                                 ui::frame(kThumbnailSide, kThumbnailSide) |
                                 ui::clip(ui::Shape::rectangle()),
                             [this, name] { (void)pick(name); }) |
                  ui::id("photo." + name));
    if (row.size() == kColumns) endRow();
  }
  endRow();
  const auto titleBar = ui::HStack({
      ui::Button(ui::Text("Cancel") | ui::foreground(colors::tint()), [this] { cancel(); }) |
          ui::id("picker.cancel"),
      ui::Spacer(),
      ui::Text("Photos") | ui::font(ui::Font::headline()) | ui::foreground(ui::Color::primary()),
      ui::Spacer(),
      ui::Spacer() | ui::frame({.width = 60}),
  });
  return ui::VStack({titleBar | ui::padding(),
                     ui::ScrollView(ui::VStack(std::move(rows), {.spacing = kGap}))},
                    {.spacing = 0}) |
         ui::frame({.maxWidth = ui::kInfinity,
                    .maxHeight = ui::kInfinity,
                    .alignment = ui::Alignment::top}) |
         ui::background(colors::background()) | ui::id("photoPicker");
}

}  // namespace lumeno::sim
