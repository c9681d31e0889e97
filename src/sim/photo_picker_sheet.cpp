/*
 * Runs the photo picker sheet over the photo library. present or presentSeveral stores the
 * completion, body draws the library newest first as a grid of buttons, and a tap picks one photo
 * or, after startSelecting, toggles it in an ordered selection. Every way out (pick,
 * finishSelecting, cancel or a second presentation) goes through close, which resets the selection
 * state and posts the completion to the run loop with the chosen photos wrapped as LibraryPhoto.
 */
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
  // Holds the library's read result, value or error, so a failed read is reported only when the
  // menu loads the photo.
  LibraryPhoto(platform::Result<std::string> bytes, platform::RunLoop& loop)
      : bytes_(std::move(bytes)), loop_(&loop) {}

  // Answers on a later turn of the run loop, never inside loadData's caller; the bytes are copied,
  // so each load gives the same result.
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

// Three columns across the phone's 390 points, two points apart, each thumbnail as tall as a
// phone's screen is to its width (9:16): a screenshot shows nearly whole, from its top.
constexpr std::size_t kColumns = 3;
constexpr double kGap = 2;
// (390 - 2 × 2) / 3 ≈ 128.67 points per column, so three thumbnails and two gaps fill 390 exactly;
// the height is then 128.67 × 16 / 9 ≈ 228.7.
constexpr double kThumbnailWidth = (390 - kGap * (kColumns - 1)) / kColumns;
constexpr double kThumbnailHeight = kThumbnailWidth * 16 / 9;

}  // namespace

void PhotoPickerSheet::present(Completion completion) {
  // Single choice is several with a cap of one; an empty result (cancel, or another presentation)
  // becomes nullptr, otherwise the first photo.
  presentSeveral(1, [completion = std::move(completion)](
                        std::vector<std::shared_ptr<menu::PickedPhoto>> photos) mutable {
    completion(photos.empty() ? nullptr : std::move(photos.front()));
  });
}

void PhotoPickerSheet::presentSeveral(std::size_t maxCount, SeveralCompletion completion) {
  // An open sheet is closed first, so the earlier caller's completion still runs, with no photos.
  if (completion_) close({});
  completion_ = std::move(completion);
  // A cap of 0 is taken as 1, so startSelecting never begins for it.
  maxCount_ = std::max<std::size_t>(maxCount, 1);
}

void PhotoPickerSheet::startSelecting() {
  // Does nothing when the sheet is closed or only one photo was asked for.
  if (completion_ && maxCount_ > 1) isSelecting_ = true;
}

platform::Result<void> PhotoPickerSheet::toggle(std::string_view name) {
  const auto refuse = [](std::string why) {
    return platform::fail(std::string(kPhotoLibraryErrorDomain),
                          static_cast<int>(PhotoLibraryError::noSuchPhoto), std::move(why));
  };
  if (!isSelecting_) return refuse("the photo picker is not selecting photos");
  // A name the library cannot read is refused with the library's own error before the selection
  // changes.
  if (auto bytes = library_->data(name); !bytes) return std::unexpected(bytes.error());
  // Taking out is checked before the cap, so with 3 of 3 selected a tap on a selected photo still
  // frees a place.
  if (const auto it = std::ranges::find(selection_, name); it != selection_.end()) {
    selection_.erase(it);
    return {};
  }
  if (selection_.size() >= maxCount_)
    return refuse("at most " + std::to_string(maxCount_) + " photos can be selected");
  selection_.emplace_back(name);
  return {};
}

platform::Result<void> PhotoPickerSheet::finishSelecting() {
  if (!isSelecting_ || selection_.empty()) {
    return platform::fail(std::string(kPhotoLibraryErrorDomain),
                          static_cast<int>(PhotoLibraryError::noSuchPhoto), "no photo is selected");
  }
  std::vector<std::shared_ptr<menu::PickedPhoto>> photos;
  // Bytes are read now, in selection order; a failed read stays inside its LibraryPhoto rather
  // than stopping the others.
  for (const std::string& name : selection_)
    photos.push_back(std::make_shared<LibraryPhoto>(library_->data(name), *loop_));
  close(std::move(photos));
  return {};
}

platform::Result<void> PhotoPickerSheet::pick(std::string_view name) {
  if (!completion_) {
    return platform::fail(std::string(kPhotoLibraryErrorDomain),
                          static_cast<int>(PhotoLibraryError::noSuchPhoto),
                          "the photo picker is not open");
  }
  if (isSelecting_) return toggle(name);
  auto bytes = library_->data(name);
  // An unreadable photo leaves the sheet open.
  if (!bytes) return std::unexpected(bytes.error());
  close({std::make_shared<LibraryPhoto>(std::move(bytes), *loop_)});
  return {};
}

void PhotoPickerSheet::cancel() {
  if (completion_) close({});
}

void PhotoPickerSheet::close(std::vector<std::shared_ptr<menu::PickedPhoto>> photos) {
  // Callers reach here only while a completion is held; emptying completion_ first makes
  // isPresented false from now on.
  auto completion = *std::exchange(completion_, std::nullopt);
  isSelecting_ = false;
  selection_.clear();
  maxCount_ = 1;
  // The completion runs on a later loop turn, after all state is reset, so it may present the
  // sheet again.
  loop_->post([completion = std::move(completion), photos = std::move(photos)]() mutable {
    completion(std::move(photos));
  });
}

ui::View PhotoPickerSheet::thumbnail(const std::string& name) {
  std::vector<ui::View> layers = {
      ui::Image(std::string(kPhotoImagePrefix) + name) | ui::resizable(ui::ContentMode::fill) |
      ui::frame(
          {.width = kThumbnailWidth, .height = kThumbnailHeight, .alignment = ui::Alignment::top}) |
      ui::clip(ui::Shape::rectangle())};
  // A selected photo wears its number in the order picked, in a tinted circle at its corner.
  if (const auto it = std::ranges::find(selection_, name); it != selection_.end()) {
    // The badge shows the 1-based place: the second name selected reads 2.
    const auto number = std::to_string(it - selection_.begin() + 1);
    layers.push_back(ui::Text(number) | ui::font(ui::Font::headline()) |
                     ui::foreground(ui::Color::white()) | ui::frame(28, 28) |
                     ui::background(colors::tint()) | ui::clip(ui::Shape::circle()) |
                     ui::padding(6) | ui::id("photo." + name + ".number"));
  }
  return ui::ZStack(std::move(layers), ui::Alignment::topTrailing);
}

ui::View PhotoPickerSheet::body() {
  // A grid of thumbnails, newest first, as the phone's photo picker shows the library.
  auto names = library_->names();
  // names() lists added photos last, so reversing shows the newest added first.
  std::ranges::reverse(names);
  std::vector<ui::View> rows;
  std::vector<ui::View> row;
  const auto endRow = [&] {
    // Pads a short last row with empty cells of thumbnail size: 7 photos give rows of 3, 3, and 1
    // plus 2 spacers, so every cell keeps its column width.
    while (!row.empty() && row.size() < kColumns)
      row.push_back(ui::Spacer() | ui::frame(kThumbnailWidth, kThumbnailHeight));
    if (!row.empty()) rows.push_back(ui::HStack(std::exchange(row, {}), {.spacing = kGap}));
  };
  for (const auto& name : names) {
    // pick's error is dropped here: a failed tap leaves the sheet as it was.
    ui::View photo =
        ui::Button(thumbnail(name), [this, name] { (void)pick(name); }) | ui::id("photo." + name);
    // A selected photo is read by its name and its place in the order, not by its badge alone.
    if (const auto it = std::ranges::find(selection_, name); it != selection_.end()) {
      const auto number = std::to_string(it - selection_.begin() + 1);
      photo = std::move(photo) | ui::accessibilityLabel(name + ", selected " + number);
    }
    row.push_back(std::move(photo));
    if (row.size() == kColumns) endRow();
  }
  endRow();
  // "Select" when several photos may be chosen, "Done" while selecting them.
  ui::View trailing = ui::Spacer() | ui::frame({.width = 60});
  // Done stays disabled until one photo is selected, as finishSelecting refuses an empty
  // selection.
  if (isSelecting_) {
    trailing = ui::Button(ui::Text("Done") | ui::font(ui::Font::headline()) |
                              ui::foreground(colors::tint()),
                          [this] { (void)finishSelecting(); }) |
               ui::disabled(selection_.empty()) | ui::id("picker.done");
  } else if (completion_ && maxCount_ > 1) {
    trailing = ui::Button(ui::Text("Select") | ui::foreground(colors::tint()),
                          [this] { startSelecting(); }) |
               ui::id("picker.select");
  }
  const auto titleBar = ui::HStack({
      ui::Button(ui::Text("Cancel") | ui::foreground(colors::tint()), [this] { cancel(); }) |
          ui::id("picker.cancel"),
      ui::Spacer(),
      ui::Text("Photos") | ui::font(ui::Font::headline()) | ui::foreground(ui::Color::primary()),
      ui::Spacer(),
      std::move(trailing),
  });
  return ui::VStack({titleBar | ui::padding(),
                     ui::ScrollView(ui::VStack(std::move(rows), {.spacing = kGap}))},
                    {.spacing = 0}) |
         ui::frame({.maxWidth = ui::kInfinity,
                    .maxHeight = ui::kInfinity,
                    .alignment = ui::Alignment::top}) |
         ui::background(colors::background()) | ui::id("photoPicker") |
         // Escape leaves the picker as Cancel does, picking nothing.
         ui::onExitCommand([this] { cancel(); });
}

}  // namespace lumeno::sim
