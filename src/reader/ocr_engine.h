#pragma once
// Reads the text of a screenshot with Tesseract, the way a cloud read service would.
//
// Tesseract alone reads a chat screenshot poorly: light text on coloured bubbles, icons taken for
// letters, times merged into messages. So the engine first finds each single line of text with its
// own polarity (findTextBlocks), reads every line on its own, enlarged to the size Tesseract reads
// best and with its word spaces widened, keeps out words that are noise, and maps all boxes back to
// the uploaded image's pixels.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/error.h"
#include "reader/ocr_page.h"

namespace lumeno::reader {

// Not thread-safe: an engine belongs to the one thread that creates and uses it, and Tesseract runs
// single-threaded there (its own thread pool was several times slower on a small machine).
class OcrEngine {
 public:
  // Loads the English model from `tessdataPath`, or from Tesseract's default place when empty.
  static platform::Result<std::unique_ptr<OcrEngine>> create(const std::string& tessdataPath = {});
  ~OcrEngine();
  OcrEngine(const OcrEngine&) = delete;
  OcrEngine& operator=(const OcrEngine&) = delete;

  // Decodes and reads a PNG or JPEG image; fails only for data that is not a usable image
  // (platform::kImageErrorDomain).
  platform::Result<OcrPage> read(std::span<const std::uint8_t> encoded);

 private:
  struct Tesseract;
  explicit OcrEngine(std::unique_ptr<Tesseract> tesseract);
  std::unique_ptr<Tesseract> tesseract_;
};

}  // namespace lumeno::reader
