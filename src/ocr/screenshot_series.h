#pragma once
// A chat read from several screenshots. Where consecutive ones overlap in their pixels (one
// scrolled conversation), they are stitched into one tall image and read once, as one screenshot;
// the others are read in turn through the OCR client, as a single screenshot is, and their
// transcripts are joined into one with the overlaps kept once.

#include <cstddef>
#include <functional>

#include "catalogue/button_type.h"
#include "ocr/image_recognition.h"
#include "platform/error.h"
#include "platform/image.h"
#include "platform/image_decoder.h"

namespace lumeno::ocr {

// As many screenshots as one chat is read from.
inline constexpr std::size_t kMaxSeriesScreenshots = 5;

// How a source decodes the screenshots of a series of `count`: one at the reduced size it is
// uploaded at, several at full size, so that overlapping ones stitch pixel for pixel (the stitched
// image is then reduced as the decoder would have reduced a screenshot of its size).
platform::ImageDecodeOptions seriesDecodeOptions(std::size_t count);

struct ScreenshotSeries {
  // Hands over screenshot `index` (from 0, in the order of the conversation), decoded with
  // seriesDecodeOptions, when it is asked for, which is once the screenshot before it has been
  // stitched on or set aside, so that one full-size image is held besides the one being stitched.
  // Call `deliver` once, on the main run loop; a source that never calls it ends the series
  // without a completion (its owner is gone).
  using ImageDelivery = std::move_only_function<void(platform::Result<platform::Image>)>;
  using ImageSource = std::move_only_function<void(std::size_t index, ImageDelivery deliver)>;
  // Called before read `number` (from 1) of `count`: one read per image once the overlapping
  // screenshots are stitched, so a series stitched into one image reports 1 of 1.
  using Progress = std::move_only_function<void(std::size_t number, std::size_t count)>;

  std::size_t count = 0;
  ImageSource source;
  Progress progress = [](std::size_t, std::size_t) {};
  catalogue::ButtonType buttonType = catalogue::ButtonType::none;
  bool readsSpeakersFromBubbles = false;
};

// Loads the series, stitching each screenshot onto the one before where they overlap (a strip,
// ScreenshotStrip), then reads the images one after another through a copy of `recognition`
// (same service, same client), joins their transcripts and writes a console line with how many
// screenshots were stitched into how many images, how many lines were joined and how many
// overlapped. `completion` is called once, on the main run loop: the joined transcript, or the
// first error, which stops the series (a screenshot that does not load or read). A series of one
// screenshot gives exactly recognizeText's transcript; none is an error.
void readScreenshotSeries(const ImageRecognition& recognition, ScreenshotSeries series,
                          ImageRecognition::Completion completion);

}  // namespace lumeno::ocr
