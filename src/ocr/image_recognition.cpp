/*
 * Uploads a picked image to the OCR read service, polls the operation URL the service returns
 * until the reading succeeds, and hands either a transcript or the reading itself to the caller's
 * completion on the main loop. Each call builds one shared Recognition that every HTTP and loop
 * callback captures, so it lives until its chain ends. Control runs start, send, onUploadAnswer,
 * poll, onPollAnswer, and then either deliver and finish, or a delayed pollAgain that polls once
 * more. start must run where RunLoop::current() is set, because the main-loop poster and the
 * external work both come from that loop.
 */
#include "ocr/image_recognition.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>
#include <variant>

#include "ocr/bubble_transcript.h"
#include "ocr/ocr_result.h"
#include "platform/console.h"
#include "platform/image_drawing.h"
#include "platform/image_encoder.h"
#include "platform/run_loop.h"

namespace lumeno::ocr {
namespace {

using net::HttpReply;
using net::HttpRequest;
using platform::Error;
using platform::Result;
using platform::RunLoop;

std::unexpected<Error> ocrError(OCRErrorCode code, std::string description) {
  return platform::fail(std::string(kOCRErrorDomain), code, std::move(description));
}

// Shortest round-trip form with at least one fractional digit: 1200.0, 553.6480686695279.
std::string formatPoints(double value) {
  // to_chars gives the shortest round-trip form, which fits easily in 64 bytes; 1200 comes out as
  // "1200" and gets ".0", while "1e+21", "inf" and "nan" already hold a character from the set and
  // are left alone.
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  std::string text(buffer, end);
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

bool isValidUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int64_t>(text.size());
  for (int64_t i = 0; i < length;) {
    UChar32 c;
    // U8_NEXT advances i past one sequence and sets c negative when that sequence is ill-formed,
    // so one bad byte anywhere rejects the whole body.
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

// The transport error when the HTTP client reports one, otherwise the client's own failure.
std::unexpected<Error> noAnswer(const std::optional<Error>& transportError, OCRErrorCode code,
                                std::string_view request) {
  // A transport error from the client says more than the generic message, so it is preferred.
  if (transportError) return std::unexpected(*transportError);
  return ocrError(code, "The OCR service did not answer " + std::string(request) + ".");
}

std::string describe(const std::optional<net::HttpResponse>& response) {
  return response ? "HTTP status " + std::to_string(response->status) : "nil";
}

std::string describe(const std::optional<Error>& error) {
  return error ? error->description : "nil";
}

// The bubbles of the image as uploaded, in its pixels (those of the result's boxes).
std::vector<screenshot::ChatBubble> chatBubbles(const platform::Image& image) {
  // Pixel count of the uploaded image, used to size the packed RGB copy.
  const std::size_t pixels = std::size_t(image.pixelWidth) * std::size_t(image.pixelHeight);
  // Three-channel pixels are already in the layout findChatBubbles takes, so no copy is made.
  if (image.channels == 3) {
    return screenshot::findChatBubbles({image.pixelWidth, image.pixelHeight, image.pixels});
  }
  // Otherwise the first three bytes of each pixel are packed; with 4 channels, pixel i's bytes
  // 4i..4i+2 go to 3i..3i+2. The loop stops where the buffer ends, leaving any later pixels zero.
  std::vector<std::uint8_t> rgb(pixels * 3);
  for (std::size_t i = 0; i < pixels && (i + 1) * image.channels <= image.pixels.size(); ++i)
    std::copy_n(image.pixels.begin() + i * image.channels, 3, rgb.begin() + i * 3);
  return screenshot::findChatBubbles({image.pixelWidth, image.pixelHeight, rgb});
}

}  // namespace

// One recognition's state, owned by its chain of callbacks. Each step runs either on the HTTP
// worker or on the main loop, never both at once, so it needs no lock.
struct ImageRecognition::Recognition : std::enable_shared_from_this<Recognition> {
  net::HttpClient& http;
  // Set by start before any request is sent; every later step posts through it.
  platform::TaskPoster mainLoop;
  std::string subscriptionKey;
  bool isReplyMode = false;
  // Truncated from the resized image's width, so 553.6 becomes 553.
  std::int64_t imageWidth = 0;  // of the uploaded image, in points with the fraction dropped
  std::int64_t imageHeight = 0;
  double uploadScale = 1;  // uploaded points per point of the picked image
  // Set when speakers are told by bubbles: those found in the uploaded image.
  std::optional<std::vector<screenshot::ChatBubble>> bubbles;
  std::string operationLocation;
  // Raised by pollAgain and compared with kPollLimit.
  std::int64_t attempt = 0;  // number of the poll in flight; the first is 1
  // One of the two is set: the transcript is wanted, or the reading itself.
  Completion completion;
  ReadingCompletion readingCompletion;
  // Weak, so the text is kept only while the ImageRecognition's shared string still exists.
  std::weak_ptr<std::string> ocrText;

  Recognition(net::HttpClient& client, std::string key, bool replyMode,
              std::weak_ptr<std::string> text)
      : http(client),
        subscriptionKey(std::move(key)),
        isReplyMode(replyMode),
        ocrText(std::move(text)) {}

  using Outcome = Result<std::variant<std::string, ScreenshotReading>>;

  // Hands the outcome to the completion on the main loop.
  void deliver(Outcome outcome, RunLoop::ExternalWork work) {
    // The task holds self and the work, so the Recognition and its external work outlast the HTTP
    // callback until finish has run on the main loop.
    mainLoop.post([self = shared_from_this(), outcome = std::move(outcome),
                   work = std::move(work)]() mutable { self->finish(std::move(outcome)); });
  }

  // On the main loop.
  void finish(Outcome outcome) {
    // readingCompletion is checked first; a transcript is handed on only when it is empty.
    if (readingCompletion) {
      if (!outcome) return readingCompletion(std::unexpected(std::move(outcome.error())));
      return readingCompletion(std::get<ScreenshotReading>(std::move(*outcome)));
    }
    if (!outcome) return completion(std::unexpected(std::move(outcome.error())));
    std::string text = std::get<std::string>(std::move(*outcome));
    // The transcript is copied into the shared string before the completion sees it.
    if (auto kept = ocrText.lock()) *kept = text;
    completion(std::move(text));
  }

  using AnswerHandler = void (Recognition::*)(HttpReply, RunLoop::ExternalWork);
  void send(HttpRequest request, AnswerHandler onAnswer, RunLoop::ExternalWork work) {
    // self is captured so the Recognition stays alive while the request is in flight; onAnswer is
    // called on whatever thread the client answers on.
    http.start(std::move(request), [self = shared_from_this(), onAnswer,
                                    work = std::move(work)](HttpReply reply) mutable {
      ((*self).*onAnswer)(std::move(reply), std::move(work));
    });
  }

  void onUploadAnswer(HttpReply reply, RunLoop::ExternalWork work) {
    if (!reply.response) {
      platform::consoleLog("[ocr] Response is not an HTTPURLResponse");
      return deliver(noAnswer(reply.error, kOCRNoResponse, "the upload"), std::move(work));
    }
    const auto location = reply.response->headers.value("operation-location");
    if (!location) {
      platform::consoleLog("No operation-location value found");
      return deliver(ocrError(kOCRNoOperationLocation,
                              "The OCR service did not start a read operation (HTTP status " +
                                  std::to_string(reply.response->status) + ")."),
                     std::move(work));
    }
    platform::consoleLog("[ocr] Operation-location: " + *location);
    // The next GET goes to this URL with the subscription key, so it must pass the same allowance
    // check as the upload URL before it is stored.
    if (auto allowed = net::checkUrlAllowed(*location); !allowed) {
      return deliver(std::unexpected(allowed.error()), std::move(work));
    }
    operationLocation = *location;
    // The first poll is number 1, so pollAgain's increment counts polls sent.
    attempt = 1;
    poll(std::move(work));
  }

  void poll(RunLoop::ExternalWork work) {
    HttpRequest request;
    request.url = operationLocation;
    request.method = "GET";
    request.timeout = kOCRRequestTimeout;
    request.headers.add("Ocp-Apim-Subscription-Key", subscriptionKey);
    send(std::move(request), &Recognition::onPollAnswer, std::move(work));
  }

  void onPollAnswer(HttpReply reply, RunLoop::ExternalWork work) {
    if (!reply.body) {
      platform::consoleLog("[ocr] No data received.");
      return deliver(noAnswer(reply.error, kOCRNoPollData, "a poll"), std::move(work));
    }
    // A body that is not valid UTF-8 is still decoded but is not logged.
    if (isValidUtf8(*reply.body))
      platform::consoleLog("[ocr] Received data:\n" + *reply.body + "\n");
    auto result = decodeOCRResult(*reply.body);
    if (!result) {
      platform::consoleLog("[ocr] Failed to parse OCR result\nResponse = " +
                           describe(reply.response) + "\nError = " + describe(reply.error));
      return deliver(std::unexpected(result.error()), std::move(work));
    }
    if (result->status == "succeeded") {
      ScreenshotReading reading{std::move(*result), imageWidth,  imageHeight,
                                uploadScale,        isReplyMode, std::move(bubbles)};
      // A reading is wanted, so no transcript is built.
      if (readingCompletion) return deliver(std::move(reading), std::move(work));
      std::string text = joinLines(transcriptLines(reading));
      platform::consoleLog("[ocr] RESULT:\n" + text);
      return deliver(std::move(text), std::move(work));
    }
    // Not ready yet (a failure status included): wait on the main loop, then poll again.
    mainLoop.post([self = shared_from_this(), work = std::move(work)] {
      RunLoop::current()->postDelayed(kPollDelay, [self] { self->pollAgain(); }).detach();
    });
  }

  void pollAgain() {
    // Polls 1 to kPollLimit are sent; with a limit of 3, the fourth increment ends the chain here.
    if (++attempt > kPollLimit) {
      platform::consoleLog("[ocr] Max attempts reached. Operation result not available.");
      platform::consoleLog("[ocr] RESULT:\n");
      // pollAgain already runs on the main loop, so finish is called directly instead of through
      // deliver.
      finish(ocrError(kOCRNotReady, "The OCR result was not ready after " +
                                        std::to_string(kPollLimit) + " polls."));
      return;
    }
    poll(RunLoop::current()->beginExternalWork());
  }
};

ImageRecognition::ImageRecognition(ReadServiceConfiguration configuration, net::HttpClient& http)
    : configuration_(std::move(configuration)), http_(http) {}

Result<platform::Image> ImageRecognition::resizeImage(platform::Image image, double largestSide) {
  // The negated form also rejects NaN sizes, which fail every comparison.
  if (!(image.width() > 0 && image.height() > 0 && std::isfinite(image.width()) &&
        std::isfinite(image.height()))) {
    return platform::imageError(platform::kImageBadSize, "The image has no size to draw.");
  }
  // For a 3000 by 1500 image and a largestSide of 1200 the ratio is 0.4, giving 1200 by 600; a
  // ratio of 1 or more returns the image unchanged, so images are never enlarged.
  const double ratio = largestSide / std::max(image.width(), image.height());
  if (ratio >= 1) return image;
  const double newWidth = image.width() * ratio;
  const double newHeight = image.height() * ratio;
  platform::consoleLog("newWidth = " + std::to_string(static_cast<std::int64_t>(newWidth)) +
                       ", newHeight = " + std::to_string(static_cast<std::int64_t>(newHeight)));
  return platform::drawImage(image, newWidth, newHeight);
}

void ImageRecognition::recognizeText(platform::Image image, catalogue::ButtonType buttonType,
                                     Completion completion, bool readsSpeakersFromBubbles) {
  auto recognition = newRecognition(buttonType);
  recognition->completion = std::move(completion);
  start(std::move(recognition), std::move(image), readsSpeakersFromBubbles, kLargestImageSide);
}

void ImageRecognition::readScreenshot(platform::Image image, catalogue::ButtonType buttonType,
                                      ReadingCompletion completion, bool readsSpeakersFromBubbles,
                                      double largestSide) {
  auto recognition = newRecognition(buttonType);
  recognition->readingCompletion = std::move(completion);
  start(std::move(recognition), std::move(image), readsSpeakersFromBubbles, largestSide);
}

std::shared_ptr<ImageRecognition::Recognition> ImageRecognition::newRecognition(
    catalogue::ButtonType buttonType) {
  // Reply mode follows from the button alone and later decides whether bubbles are looked for.
  return std::make_shared<Recognition>(http_, configuration_.subscriptionKey,
                                       buttonType == catalogue::ButtonType::reply, ocrText_);
}

void ImageRecognition::start(std::shared_ptr<Recognition> recognition, platform::Image image,
                             bool readsSpeakersFromBubbles, double largestSide) {
  RunLoop* loop = RunLoop::current();
  if (loop == nullptr) {
    // Without a loop there is nowhere to post, so the completion runs at once on the caller's
    // thread.
    return recognition->finish(
        ocrError(kOCRNoRunLoop, "Text recognition needs the main run loop."));
  }
  recognition->mainLoop = loop->poster();

  const std::string url = configuration_.analyzeUrl();
  // The upload carries the subscription key, so the URL is checked before the request is built.
  if (auto allowed = net::checkUrlAllowed(url); !allowed) {
    return recognition->deliver(std::unexpected(allowed.error()), {});
  }
  HttpRequest request;
  request.url = url;
  request.method = "POST";
  request.timeout = kOCRRequestTimeout;
  request.headers.add("Content-Type", "application/octet-stream");
  request.headers.add("Ocp-Apim-Subscription-Key", configuration_.subscriptionKey);
  request.headers.add("Ocp-Apim-Subscription-Region", std::string(kServiceRegion));
  {
    // Scoped so that the pixels are freed while the upload is in flight.
    const double pickedWidth = image.width();
    auto screenshot = resizeImage(std::move(image), largestSide);
    if (!screenshot) return recognition->deliver(std::unexpected(screenshot.error()), {});
    // An image that does not encode goes up empty, and the service refuses it.
    request.body = platform::encodeJpeg(*screenshot, kUploadJpegQuality).value_or("");
    platform::consoleLog(
        "[ocr] Sending request to Azure, image size: width = " + formatPoints(screenshot->width()) +
        ", height = " + formatPoints(screenshot->height()) + ", ");
    recognition->imageWidth = static_cast<std::int64_t>(screenshot->width());
    recognition->imageHeight = static_cast<std::int64_t>(screenshot->height());
    // A 3000-point-wide pick uploaded at 1200 gives 0.4.
    recognition->uploadScale = screenshot->width() / pickedWidth;
    // Bubbles are looked for only in reply mode and when asked for; otherwise the optional stays
    // empty and speakers are not told by bubbles.
    if (readsSpeakersFromBubbles && recognition->isReplyMode)
      recognition->bubbles = chatBubbles(*screenshot);
  }
  // The external work begun here travels through every callback of the chain.
  recognition->send(std::move(request), &Recognition::onUploadAnswer, loop->beginExternalWork());
}

}  // namespace lumeno::ocr
