/*
 * Reads a series of screenshots as one transcript. Each screenshot is loaded in turn through the
 * series' source and appended to the strip being stitched when it continues it; otherwise that
 * strip is set aside for upload and a new one begins. Once all are loaded, the strips are read one
 * after another and the readings are joined into one text for the completion. A series of one
 * skips strips and goes straight to recognizeText. The shared SeriesRead holds all state and is
 * kept alive by each callback's captured pointer.
 */
#include "ocr/screenshot_series.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ocr/screenshot_strip.h"
#include "ocr/transcript_join.h"
#include "platform/console.h"

namespace lumeno::ocr {
namespace {

// An image to read: a strip of one or more screenshots, reduced for upload.
struct StripUpload {
  platform::Image image;
  double largestSide = kLargestImageSide;
};

// The series' state, owned by its chain of callbacks.
struct SeriesRead : std::enable_shared_from_this<SeriesRead> {
  ImageRecognition recognition;
  ScreenshotSeries series;
  ImageRecognition::Completion completion;
  std::size_t loaded = 0;
  // Empty before the first screenshot and again after setStripAside takes it.
  std::optional<ScreenshotStrip> strip;  // the one being stitched
  std::vector<StripUpload> uploads;
  std::vector<ScreenshotReading> readings;

  SeriesRead(const ImageRecognition& client, ScreenshotSeries what,
             ImageRecognition::Completion done)
      : recognition(client), series(std::move(what)), completion(std::move(done)) {}

  void loadNext() {
    // All loaded: the strip still being stitched must reach uploads before reading starts.
    if (loaded == series.count) {
      setStripAside();
      return readNext();
    }
    // One screenshot is read exactly as it always was.
    if (series.count == 1) series.progress(1, 1);
    series.source(loaded, [self = shared_from_this()](platform::Result<platform::Image> image) {
      // A failed load ends the series: the completion gets the error and the chain stops, so no
      // later screenshot is loaded.
      if (!image) return self->completion(std::unexpected(std::move(image.error())));
      ++self->loaded;
      if (self->series.count == 1) {
        return self->recognition.recognizeText(std::move(*image), self->series.buttonType,
                                               std::move(self->completion),
                                               self->series.readsSpeakersFromBubbles);
      }
      // The first screenshot, or one that does not continue the current strip, closes that strip
      // and opens a new one.
      if (!self->strip || !appendScreenshot(*self->strip, *image)) {
        self->setStripAside();
        self->strip = screenshotStrip(std::move(*image));
      }
      self->loadNext();
    });
  }

  // The strip is complete: it is kept at the size it is uploaded at.
  void setStripAside() {
    if (!strip) return;
    // Measured before the exchange empties strip.
    const double largestSide = uploadLongSide(*strip);
    uploads.push_back({imageForUpload(*std::exchange(strip, std::nullopt)), largestSide});
  }

  void readNext() {
    const std::size_t index = readings.size();
    // Uploads are read one at a time in order, so readings[i] belongs to uploads[i]; the next
    // index is the count read so far.
    if (index == uploads.size()) return finish();
    series.progress(index + 1, uploads.size());
    // Only the contents are moved; the slot stays, so uploads.size() still counts every strip.
    StripUpload upload = std::move(uploads[index]);
    recognition.readScreenshot(
        std::move(upload.image), series.buttonType,
        [self = shared_from_this()](platform::Result<ScreenshotReading> reading) {
          if (!reading) return self->completion(std::unexpected(std::move(reading.error())));
          self->readings.push_back(std::move(*reading));
          self->readNext();
        },
        series.readsSpeakersFromBubbles, upload.largestSide);
  }

  void finish() {
    const JoinedTranscript joined = joinedTranscript(readings, kLargestImageSide);
    const std::size_t images = readings.size();
    readings.clear();
    // Logged as lines read: those kept, those found in overlaps, and those left out for length.
    const std::size_t read = joined.lines.size() + joined.overlapping + joined.droppedForLength;
    std::string text = joinLines(joined.lines);
    platform::consoleLog(
        "[ocr] Joined " + std::to_string(series.count) + " screenshots: " +
        (images < series.count
             ? "stitched into " + std::to_string(images) + (images == 1 ? " image, " : " images, ")
             : "") +
        std::to_string(read) + " lines read, " + std::to_string(joined.overlapping) +
        " overlapping, " + std::to_string(joined.lines.size()) + " in the transcript" +
        (joined.droppedForLength > 0
             ? " (" + std::to_string(joined.droppedForLength) + " oldest left out for length)"
             : ""));
    platform::consoleLog("[ocr] RESULT:\n" + text);
    completion(std::move(text));
  }
};

}  // namespace

platform::ImageDecodeOptions seriesDecodeOptions(std::size_t count) {
  // One screenshot is decoded to at least kLargestImageSide on its long side; a series uses the
  // default options.
  if (count == 1) return {.minimumLongSide = static_cast<int>(kLargestImageSide)};
  return {};
}

void readScreenshotSeries(const ImageRecognition& recognition, ScreenshotSeries series,
                          ImageRecognition::Completion completion) {
  // No screenshots, too many, or no source fails at once with kOCRBadSeries, before anything is
  // loaded.
  if (series.count == 0 || series.count > kMaxSeriesScreenshots || !series.source) {
    completion(platform::fail(
        std::string(kOCRErrorDomain), kOCRBadSeries,
        "Give one to " + std::to_string(kMaxSeriesScreenshots) + " screenshots to read."));
    return;
  }
  // Owned by a shared_ptr before loadNext runs, since shared_from_this needs one.
  std::make_shared<SeriesRead>(recognition, std::move(series), std::move(completion))->loadNext();
}

}  // namespace lumeno::ocr
