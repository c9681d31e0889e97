// Reads screenshots the way the keyboard does (shrunk to at most 1200 points, JPEG at 0.8) with the
// read service's engine, and prints one JSON object per image: the transcript lines through the
// real transcript rules, the service's own lines with their left edges, the seconds the read took
// and the process's peak resident memory during the read (MiB, the loaded model included).
// scripts/ocr-accuracy scores the output against the truth files.
//
// usage: ocr_transcribe [--reply] [--bubbles] [--original] IMAGE...
//   --bubbles   tell a reply transcript's speakers by the chat bubbles found on the upload
//   --original  upload the file's bytes as they are, unshrunk

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ocr/bubble_transcript.h"
#include "ocr/image_recognition.h"
#include "ocr/ocr_result.h"
#include "ocr/transcript.h"
#include "platform/image_decoder.h"
#include "platform/image_drawing.h"
#include "platform/image_encoder.h"
#include "reader/ocr_engine.h"
#include "screenshot/chat_bubbles.h"

namespace {

using namespace lumeno;

// The upload the keyboard would send for this file: decoded as `lumeno ocr` decodes a picked file
// (a picture at least twice the upload's size is averaged down while it is read), then shrunk.
platform::Result<std::string> keyboardUpload(const std::string& file) {
  auto image =
      platform::decodeImage(file, {.minimumLongSide = static_cast<int>(ocr::kLargestImageSide)});
  if (!image) return std::unexpected(image.error());
  const double ratio = ocr::kLargestImageSide / std::max(image->width(), image->height());
  if (ratio < 1) {
    image = platform::drawImage(*image, image->width() * ratio, image->height() * ratio);
    if (!image) return std::unexpected(image.error());
  }
  return platform::encodeJpeg(*image, ocr::kUploadJpegQuality);
}

// The chat bubbles of the uploaded bytes, as the keyboard's reader finds them; none when the
// upload cannot be decoded.
std::vector<screenshot::ChatBubble> bubblesOf(const std::string& upload) {
  const auto image = platform::decodeImage(upload);
  if (!image) return {};
  std::vector<std::uint8_t> rgb;
  const std::size_t pixels = std::size_t(image->pixelWidth) * std::size_t(image->pixelHeight);
  rgb.reserve(pixels * 3);
  for (std::size_t i = 0; i < pixels; ++i)
    for (std::size_t c = 0; c < 3; ++c)
      rgb.push_back(image->pixels[i * std::size_t(image->channels) + c]);
  return screenshot::findChatBubbles({image->pixelWidth, image->pixelHeight, rgb});
}

// Starts a new peak of the resident memory (Linux: the high-water mark is reset).
void resetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// The peak resident memory since the last reset, in MiB; 0 where the system does not tell.
double peakMemoryMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024;  // given in kB
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> paths(argv + 1, argv + argc);
  auto takeFlag = [&](const std::string& flag) {
    const auto it = std::find(paths.begin(), paths.end(), flag);
    if (it == paths.end()) return false;
    paths.erase(it);
    return true;
  };
  const bool isReply = takeFlag("--reply");
  const bool isOriginal = takeFlag("--original");
  const bool readsBubbles = takeFlag("--bubbles");
  auto engine = reader::OcrEngine::create();
  if (!engine) {
    std::cerr << engine.error().description << "\n";
    return 1;
  }
  for (const std::string& path : paths) {
    std::ifstream file(path, std::ios::binary);
    std::string upload((std::istreambuf_iterator<char>(file)), {});
    if (!isOriginal) {
      auto jpeg = keyboardUpload(upload);
      if (!jpeg) {
        std::cerr << path << ": " << jpeg.error() << "\n";
        return 1;
      }
      upload = std::move(*jpeg);
    }

    resetPeakMemory();
    const auto start = std::chrono::steady_clock::now();
    auto page = (*engine)->read(
        std::span(reinterpret_cast<const std::uint8_t*>(upload.data()), upload.size()));
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    if (!page) {
      std::cerr << path << ": " << page.error() << "\n";
      return 1;
    }

    const nlohmann::json document = {
        {"status", "succeeded"},
        {"analyzeResult", {{"readResults", {reader::readResultJson(*page)}}}}};
    const auto result = ocr::decodeOCRResult(document.dump());
    if (!result) {
      std::cerr << path << ": " << result.error() << "\n";
      return 1;
    }
    nlohmann::json ocrLines = nlohmann::json::array();
    for (const auto& line : page->lines) ocrLines.push_back({line.box.left, line.text()});
    std::cout << nlohmann::json{{"image", path},
                                {"seconds", seconds.count()},
                                {"peakMiB", peakMemoryMiB()},
                                {"lines",
                                 isReply && readsBubbles
                                     ? ocr::buildBubbleTranscript(*result, page->width,
                                                                  bubblesOf(upload))
                                     : ocr::buildTranscript(*result, page->width, isReply)},
                                {"ocrLines", ocrLines}}
                     .dump()
              << "\n";
  }
  return 0;
}
