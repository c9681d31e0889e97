#include "ocr/screenshot_series.h"

#include <memory>
#include <utility>
#include <vector>

#include "ocr/transcript_join.h"
#include "platform/console.h"

namespace lumeno::ocr {
namespace {

// The series' state, owned by its chain of callbacks.
struct SeriesRead : std::enable_shared_from_this<SeriesRead> {
  ImageRecognition recognition;
  ScreenshotSeries series;
  ImageRecognition::Completion completion;
  std::vector<ScreenshotReading> readings;

  SeriesRead(const ImageRecognition& client, ScreenshotSeries what,
             ImageRecognition::Completion done)
      : recognition(client), series(std::move(what)), completion(std::move(done)) {}

  void readNext() {
    const std::size_t index = readings.size();
    if (index == series.count) return finish();
    series.progress(index + 1, series.count);
    series.source(index, [self = shared_from_this()](platform::Result<platform::Image> image) {
      if (!image) return self->completion(std::unexpected(std::move(image.error())));
      // One screenshot is read exactly as it always was.
      if (self->series.count == 1) {
        return self->recognition.recognizeText(std::move(*image), self->series.buttonType,
                                               std::move(self->completion),
                                               self->series.readsSpeakersFromBubbles);
      }
      self->recognition.readScreenshot(
          std::move(*image), self->series.buttonType,
          [self](platform::Result<ScreenshotReading> reading) {
            if (!reading) return self->completion(std::unexpected(std::move(reading.error())));
            self->readings.push_back(std::move(*reading));
            self->readNext();
          },
          self->series.readsSpeakersFromBubbles);
    });
  }

  void finish() {
    const JoinedTranscript joined = joinedTranscript(readings, kLargestImageSide);
    readings.clear();
    const std::size_t read = joined.lines.size() + joined.overlapping + joined.droppedForLength;
    std::string text = joinLines(joined.lines);
    platform::consoleLog(
        "[ocr] Joined " + std::to_string(series.count) + " screenshots: " + std::to_string(read) +
        " lines read, " + std::to_string(joined.overlapping) + " overlapping, " +
        std::to_string(joined.lines.size()) + " in the transcript" +
        (joined.droppedForLength > 0
             ? " (" + std::to_string(joined.droppedForLength) + " oldest left out for length)"
             : ""));
    platform::consoleLog("[ocr] RESULT:\n" + text);
    completion(std::move(text));
  }
};

}  // namespace

void readScreenshotSeries(const ImageRecognition& recognition, ScreenshotSeries series,
                          ImageRecognition::Completion completion) {
  if (series.count == 0 || series.count > kMaxSeriesScreenshots || !series.source) {
    completion(platform::fail(
        std::string(kOCRErrorDomain), kOCRBadSeries,
        "Give one to " + std::to_string(kMaxSeriesScreenshots) + " screenshots to read."));
    return;
  }
  std::make_shared<SeriesRead>(recognition, std::move(series), std::move(completion))->readNext();
}

}  // namespace lumeno::ocr
