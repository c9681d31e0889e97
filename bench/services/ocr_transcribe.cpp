// Reads screenshots the way the keyboard does (shrunk to 1200 points, JPEG at 0.8), through the
// embedded read service's engine, and prints one JSON object per image: the transcript lines and
// the seconds the read took. scripts/ocr-accuracy scores the output against the truth files.
//
// usage: ocr_transcribe [--reply] IMAGE...

#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ocr/ocr_result.h"
#include "ocr/transcript.h"
#include "platform/image_decoder.h"
#include "platform/image_drawing.h"
#include "platform/image_encoder.h"
#include "services/ocr_engine.h"

using namespace lumeno;

// Each image is decoded, shrunk, encoded and read in turn. The first failure on any image ends the
// whole run with exit code 1, and no line is printed for that image or any later one.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool isReply = false;
  // `--reply` is recognised only as the first argument. Anywhere else it is taken as an image
  // path.
  if (!args.empty() && args.front() == "--reply") {
    isReply = true;
    args.erase(args.begin());
  }
  // One engine serves every image. If it cannot be created, the program exits before any file is
  // opened.
  auto engine = services::OcrEngine::create();
  if (!engine) {
    std::cerr << engine.error().description << "\n";
    return 1;
  }
  for (const std::string& path : args) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    auto image = platform::decodeImage(bytes);
    if (!image) {
      std::cerr << path << ": " << image.error() << "\n";
      return 1;
    }
    // Scales the longest side to 1200: a 1080 x 2340 picture gets ratio 1200 / 2340 ≈ 0.51 and
    // becomes about 554 x 1200. Pictures whose longest side is 1200 or less give ratio ≥ 1 and
    // keep their size.
    const double ratio = 1200.0 / std::max(image->width(), image->height());
    if (ratio < 1)
      image = platform::drawImage(*image, image->width() * ratio, image->height() * ratio);
    auto jpeg = platform::encodeJpeg(*image, 0.8);
    // The clock starts after decoding, shrinking and encoding, so `seconds` covers only the
    // engine's read.
    const auto start = std::chrono::steady_clock::now();
    auto page = (*engine)->read(
        std::span(reinterpret_cast<const std::uint8_t*>(jpeg->data()), jpeg->size()));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!page) {
      std::cerr << path << ": " << page.error() << "\n";
      return 1;
    }
    // Wraps the page in the service's response envelope so that decodeOCRResult parses the same
    // shape it would get from the network.
    nlohmann::json doc = {{"status", "succeeded"},
                          {"analyzeResult", {{"readResults", {services::readResultJson(*page)}}}}};
    auto result = ocr::decodeOCRResult(doc.dump());
    // The transcript rules receive the upload's width, not the original file's.
    auto lines = ocr::buildTranscript(*result, page->width, isReply);
    nlohmann::json raw = nlohmann::json::array();
    // The engine's lines before any transcript rule, each as [left, top, text], for comparison
    // with `lines`.
    for (auto& l : page->lines) raw.push_back({l.box.left, l.box.top, l.text()});
    std::cout << nlohmann::json{{"image", path},
                                {"seconds", seconds},
                                {"lines", lines},
                                {"raw", raw}}
                     .dump()
              << "\n";
  }
}
