// Input panels: typed details and screenshots that become a leaf page's input.

#include <utility>

#include "menu/menu_view.h"
#include "platform/console.h"
#include "platform/image_decoder.h"

namespace lumeno::menu {

using catalogue::ButtonType;
using catalogue::ConversationOpenerType;

namespace {

bool hasVisibleText(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") != std::string_view::npos;
}

}  // namespace

void MenuView::chooseScreenshot() {
  clearNotices();
  const bool isChat = tmpChild_ && tmpChild_->type == ConversationOpenerType::reply;
  buttonType_ = isChat ? ButtonType::reply : ButtonType::none;
  showPhotoPicker_ = true;
  if (services_.photoPicker) {
    services_.photoPicker->present([weak = weakSelf_](std::shared_ptr<PickedPhoto> photo) {
      if (auto self = weak.lock()) self->photoPickerDidClose(std::move(photo));
    });
  }
}

void MenuView::photoPickerDidClose(std::shared_ptr<PickedPhoto> photo) {
  showPhotoPicker_ = false;
  if (photo) {
    uploadItem_ = std::move(photo);
    loadPickedScreenshot();
  }
  invalidate();
}

void MenuView::loadPickedScreenshot() {
  if (!tmpChild_) return;
  isLoading_ = true;
  showInputOptions_ = false;
  if (!uploadItem_) {
    screenshotFailed(kUnreadableScreenshotNotice);
    return;
  }
  uploadItem_->loadData([weak = weakSelf_](platform::Result<std::optional<std::string>> data) {
    auto self = weak.lock();
    if (!self) return;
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
    self->imageRecognition_.recognizeText(
        *std::move(image), self->buttonType_,
        [weak = self->weakSelf_](platform::Result<std::string> text) {
          if (auto menu = weak.lock()) menu->acceptScreenshotText(std::move(text));
        },
        self->services_.settings && self->services_.settings->readsSpeakersFromBubbles());
  });
}

void MenuView::acceptScreenshotText(platform::Result<std::string> text) {
  if (!text) {
    screenshotFailed(kUnreadableScreenshotNotice);
    return;
  }
  if (!hasVisibleText(*text)) {
    screenshotFailed(kEmptyScreenshotNotice);
    return;
  }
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

void MenuView::screenshotFailed(std::string_view notice) {
  isLoading_ = false;
  showInputOptions_ = true;
  screenshotNotice_ = std::string(notice);
  invalidate();
}

void MenuView::startTypedInput() {
  clearNotices();
  bindings_.inputText.set("");
  inputBackgroundText_ = tmpChild_ ? tmpChild_->text.value_or("") : "";
  showInputField_ = !showInputField_;
  setFocused(true);
}

void MenuView::submitTypedInput() {
  clearNotices();
  inputBackgroundText_.clear();
  if (!tmpChild_) {
    platform::consoleLog("tmpChild is nil");
  } else {
    std::string text = bindings_.inputText.get();
    tmpChild_->input = text;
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
