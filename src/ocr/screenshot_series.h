#pragma once
// A chat read from several screenshots: each is read in turn through the OCR client, as a single
// screenshot is, and their transcripts are joined into one with the overlaps kept once.

#include <cstddef>
#include <functional>

#include "catalogue/button_type.h"
#include "ocr/image_recognition.h"
#include "platform/error.h"
#include "platform/image.h"

namespace lumeno::ocr {

// As many screenshots as one chat is read from.
inline constexpr std::size_t kMaxSeriesScreenshots = 5;

struct ScreenshotSeries {
  // Hands over screenshot `index` (from 0, in the order of the conversation) when it is asked
  // for, which is once the screenshot before it has been read, so that one decoded image is held
  // at a time. Call `deliver` once, on the main run loop; a source that never calls it ends the
  // series without a completion (its owner is gone).
  using ImageDelivery = std::move_only_function<void(platform::Result<platform::Image>)>;
  using ImageSource = std::move_only_function<void(std::size_t index, ImageDelivery deliver)>;
  // Called before screenshot `number` (from 1) of `count` is read.
  using Progress = std::move_only_function<void(std::size_t number, std::size_t count)>;

  std::size_t count = 0;
  ImageSource source;
  Progress progress = [](std::size_t, std::size_t) {};
  catalogue::ButtonType buttonType = catalogue::ButtonType::none;
  bool readsSpeakersFromBubbles = false;
};

// Reads the series one screenshot after another through a copy of `recognition` (same service,
// same client), then joins the transcripts and writes a console line with how many lines were
// joined and how many overlapped. `completion` is called once, on the main run loop: the joined
// transcript, or the first error, which stops the series (a screenshot that does not load or
// read). A series of one screenshot gives exactly recognizeText's transcript; none is an error.
void readScreenshotSeries(const ImageRecognition& recognition, ScreenshotSeries series,
                          ImageRecognition::Completion completion);

}  // namespace lumeno::ocr
