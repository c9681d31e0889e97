// Input panels: typed details and screenshots that become a leaf page's input.

#include <algorithm>
#include <utility>

#include "menu/menu_view.h"
#include "ocr/screenshot_series.h"
#include "platform/console.h"
#include "platform/image_decoder.h"

namespace lumeno::menu {

using catalogue::ButtonType;
using catalogue::ConversationOpenerType;

namespace {

// Text made only of spaces, tabs, carriage returns or newlines counts as empty, as does an empty
// string, so a blank reading gets the empty-screenshot notice rather than becoming the page's
// input.
bool hasVisibleText(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") != std::string_view::npos;
}

}  // namespace

void MenuView::chooseScreenshot() {
  clearNotices();
  // Only a reply opener is read as a chat; its button type is kept in buttonType_ and is later
  // passed to text recognition for both the single and the series paths.
  const bool isChat = tmpChild_ && tmpChild_->type == ConversationOpenerType::reply;
  buttonType_ = isChat ? ButtonType::reply : ButtonType::none;
  showPhotoPicker_ = true;
  // With no picker service, only the flag is set and nothing is presented.
  if (!services_.photoPicker) return;
  // A chat may be read from several screenshots; a profile from one.
  auto closed = [weak = weakSelf_](std::vector<std::shared_ptr<PickedPhoto>> photos) {
    if (auto self = weak.lock()) self->photoPickerDidClose(std::move(photos));
  };
  if (isChat) {
    services_.photoPicker->presentSeveral(ocr::kMaxSeriesScreenshots, std::move(closed));
  } else {
    // The single-photo result is wrapped in a vector; a null photo (a cancelled pick) becomes an
    // empty vector, so photoPickerDidClose handles both pickers the same way.
    services_.photoPicker->present(
        [closed = std::move(closed)](std::shared_ptr<PickedPhoto> photo) mutable {
          std::vector<std::shared_ptr<PickedPhoto>> photos;
          if (photo) photos.push_back(std::move(photo));
          closed(std::move(photos));
        });
  }
}

void MenuView::photoPickerDidClose(std::vector<std::shared_ptr<PickedPhoto>> photos) {
  showPhotoPicker_ = false;
  // The list is capped at kMaxSeriesScreenshots even if the picker returns more.
  if (photos.size() > ocr::kMaxSeriesScreenshots) photos.resize(ocr::kMaxSeriesScreenshots);
  // On an empty list or a null first photo, the previous upload items are left as they were and
  // only the picker closes.
  if (!photos.empty() && photos.front()) {
    uploadItem_ = photos.front();
    uploadItems_ = std::move(photos);
    loadPickedScreenshot();
  }
  invalidate();
}

void MenuView::loadPickedScreenshot() {
  if (!tmpChild_) return;
  isLoading_ = true;
  showInputOptions_ = false;
  // The spinner says what it waits for from the start: the first of the picked screenshots.
  readingProgress_ =
      std::pair<std::size_t, std::size_t>{1, std::max<std::size_t>(1, uploadItems_.size())};
  if (!uploadItem_) {
    screenshotFailed(kUnreadableScreenshotNotice);
    return;
  }
  // More than one photo goes through the series reader; a single photo is decoded and recognised
  // right here.
  if (uploadItems_.size() > 1) return readPickedScreenshots();
  uploadItem_->loadData([weak = weakSelf_](platform::Result<std::optional<std::string>> data) {
    auto self = weak.lock();
    if (!self) return;
    // Both a failed load and a load with no data are treated as an unreadable screenshot.
    if (!data || !*data) {
      self->screenshotFailed(kUnreadableScreenshotNotice);
      return;
    }
    // Screenshots are shrunk to kLargestImageSide before upload: large JPEGs may decode smaller.
    auto image = platform::decodeImage(
        **data, {.minimumLongSide = static_cast<int>(ocr::kLargestImageSide)});
    if (!image) {
      self->screenshotFailed(kUnreadableScreenshotNotice);
      return;
    }
    // The speaker setting is read when the image is ready, not when the picker closed.
    self->imageRecognition_.recognizeText(
        *std::move(image), self->buttonType_,
        [weak = self->weakSelf_](platform::Result<std::string> text) {
          if (auto menu = weak.lock()) menu->acceptScreenshotText(std::move(text));
        },
        self->services_.settings && self->services_.settings->readsSpeakersFromBubbles());
  });
}

void MenuView::readPickedScreenshots() {
  const bool readsSpeakersFromBubbles =
      services_.settings && services_.settings->readsSpeakersFromBubbles();
  ocr::ScreenshotSeries series{
      .count = uploadItems_.size(),
      // Each photo is loaded once the one before it has been stitched on or set aside, at full
      // size so that overlapping ones stitch. A photo that does not load ends the series with the
      // notice.
      .source =
          [weak = weakSelf_, photos = uploadItems_](std::size_t index,
                                                    ocr::ScreenshotSeries::ImageDelivery deliver) {
            // The lambda holds its own copy of the shared pointers, so the series still reaches
            // every photo if uploadItems_ is replaced later; the photo count picks the decode
            // options.
            photos[index]->loadData([weak, count = photos.size(), deliver = std::move(deliver)](
                                        platform::Result<std::optional<std::string>> data) mutable {
              auto self = weak.lock();
              if (!self) return;
              if (!data || !*data) return self->screenshotFailed(kUnreadableScreenshotNotice);
              auto image = platform::decodeImage(**data, ocr::seriesDecodeOptions(count));
              if (!image) return self->screenshotFailed(kUnreadableScreenshotNotice);
              deliver(std::move(*image));
            });
          },
      .progress =
          [weak = weakSelf_](std::size_t number, std::size_t count) {
            if (auto self = weak.lock()) {
              self->readingProgress_ = {number, count};
              self->invalidate();
            }
          },
      .buttonType = buttonType_,
      .readsSpeakersFromBubbles = readsSpeakersFromBubbles,
  };
  // The series' final text takes the same path as a single screenshot's.
  ocr::readScreenshotSeries(imageRecognition_, std::move(series),
                            [weak = weakSelf_](platform::Result<std::string> text) {
                              if (auto menu = weak.lock())
                                menu->acceptScreenshotText(std::move(text));
                            });
}

void MenuView::acceptScreenshotText(platform::Result<std::string> text) {
  // The progress is cleared first, so the spinner count goes away on success and on failure alike.
  readingProgress_.reset();
  if (!text) {
    screenshotFailed(kUnreadableScreenshotNotice);
    return;
  }
  if (!hasVisibleText(*text)) {
    screenshotFailed(kEmptyScreenshotNotice);
    return;
  }
  // A copy of the pending leaf, with its input set, is pushed onto the stack; isLoading_ keeps the
  // value loadPickedScreenshot gave it.
  if (tmpChild_) {
    tmpChild_->input = *text;
    platform::consoleLog("[onChange] result:\n" + *text);
    PageStack stack = pageStack();
    stack.push_back(*tmpChild_);
    setPageStack(std::move(stack));
    showInputOptions_ = false;
  }
  invalidate();
}

// Puts the input options back with the notice and ends loading, so the user can pick again or type
// instead.
void MenuView::screenshotFailed(std::string_view notice) {
  readingProgress_.reset();
  isLoading_ = false;
  showInputOptions_ = true;
  screenshotNotice_ = std::string(notice);
  invalidate();
}

void MenuView::startTypedInput() {
  clearNotices();
  bindings_.inputText.set("");
  // The pending leaf's text, when there is one, is shown behind the empty field.
  inputBackgroundText_ = tmpChild_ ? tmpChild_->text.value_or("") : "";
  showInputField_ = !showInputField_;
  setFocused(true);
}

bool MenuView::typedInputTakesLines() const {
  // Reply openers take several lines, which changes what Return does in the field.
  return tmpChild_ && tmpChild_->type == ConversationOpenerType::reply;
}

void MenuView::cancelTypedInput() {
  // Does nothing while the field is hidden, so notices survive a cancel that has nothing to
  // cancel.
  if (!showInputField_) return;
  clearNotices();
  inputBackgroundText_.clear();
  bindings_.inputText.set("");
  showInputField_ = false;
  setFocused(false);
}

void MenuView::submitTypedInput() {
  clearNotices();
  inputBackgroundText_.clear();
  if (!tmpChild_) {
    platform::consoleLog("tmpChild is nil");
  } else {
    std::string text = bindings_.inputText.get();
    tmpChild_->input = text;
    // Empty text is still stored as the leaf's input, but no page is pushed and loading is not
    // started.
    if (!text.empty()) {
      PageStack stack = pageStack();
      stack.push_back(*tmpChild_);
      setPageStack(std::move(stack));
      isLoading_ = true;
      bindings_.inputText.set("");
    } else {
      platform::consoleLog("[textInputView] inputText is empty");
    }
    showInputOptions_ = false;
  }
  // The row goes away, so the field gives up the keyboard whatever its focus was.
  showInputField_ = false;
  setFocused(false);
}

}  // namespace lumeno::menu
