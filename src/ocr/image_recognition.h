#pragma once
// The OCR client: shrinks a picked screenshot, uploads it as JPEG to the Read service, polls the
// operation until its text is ready and turns the result into a transcript.
//
// Every recognition ends in exactly one call of its completion, on the main run loop: the
// transcript (possibly empty) or the error that stopped it. Transport ("curl"), image ("image")
// and result-decoding ("decoding") errors pass through unchanged; the client's own failures use
// kOCRErrorDomain. A started recognition is not cancelled when its caller moves on.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "catalogue/button_type.h"
#include "net/http_client.h"
#include "ocr/read_service_configuration.h"
#include "ocr/screenshot_reading.h"
#include "platform/error.h"
#include "platform/image.h"

namespace lumeno::ocr {

inline constexpr std::string_view kOCRErrorDomain = "ocr";
enum OCRErrorCode : std::int64_t {
  kOCRNoRunLoop = 1,            // recognizeText called off the main run loop
  kOCRNoResponse = 2,           // the upload got no HTTP response and no transport error
  kOCRNoOperationLocation = 3,  // the service started no read operation (refused key, 5xx, ...)
  kOCRNoPollData = 4,           // a poll got no answer and no transport error
  kOCRNotReady = 5,             // the operation was not done after kPollLimit polls
  kOCRBadSeries = 6,            // no screenshots, or more than a chat is read from
};

inline constexpr double kLargestImageSide = 1200;  // points
inline constexpr double kUploadJpegQuality = 0.8;
inline constexpr std::chrono::seconds kOCRRequestTimeout{60};  // upload and every poll
inline constexpr std::chrono::milliseconds kPollDelay{1500};   // after a not-ready answer
inline constexpr int kPollLimit = 22;

class ImageRecognition {
 public:
  using Completion = std::move_only_function<void(platform::Result<std::string>)>;
  using ReadingCompletion = std::move_only_function<void(platform::Result<ScreenshotReading>)>;

  // `http` must outlive every recognition started here.
  explicit ImageRecognition(ReadServiceConfiguration configuration,
                            net::HttpClient& http = net::HttpClient::shared());

  // Call on the main thread, whose run loop must be current. Only whether `buttonType` is `reply`
  // matters: it selects the girl/guy transcript, whose speakers are told by the chat bubbles found
  // in the uploaded pixels when `readsSpeakersFromBubbles` (and bubbles are found), else by the
  // columns of the lines. Returns at once.
  void recognizeText(platform::Image image, catalogue::ButtonType buttonType, Completion completion,
                     bool readsSpeakersFromBubbles = false);

  // Reads the image as recognizeText does, but hands over the reading rather than its transcript,
  // for a transcript made of several screenshots, and uploads it at most `largestSide` points on
  // its longer side (several screenshots stitched into one are taller than one). Leaves ocrText
  // as it is.
  void readScreenshot(platform::Image image, catalogue::ButtonType buttonType,
                      ReadingCompletion completion, bool readsSpeakersFromBubbles = false,
                      double largestSide = kLargestImageSide);

  // The image drawn at most `largestSide` points on its longer side, or unchanged when it already
  // fits. Logs the new size when it shrinks.
  static platform::Result<platform::Image> resizeImage(platform::Image image, double largestSide);

  // The text of the latest successful recognition; main thread only.
  const std::string& ocrText() const { return *ocrText_; }

 private:
  struct Recognition;
  std::shared_ptr<Recognition> newRecognition(catalogue::ButtonType buttonType);
  void start(std::shared_ptr<Recognition> recognition, platform::Image image,
             bool readsSpeakersFromBubbles, double largestSide);
  ReadServiceConfiguration configuration_;
  net::HttpClient& http_;
  // Shared with running recognitions, which set it only while this object lives.
  std::shared_ptr<std::string> ocrText_ = std::make_shared<std::string>();
};

}  // namespace lumeno::ocr
