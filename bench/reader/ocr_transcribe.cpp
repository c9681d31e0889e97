// Reads screenshots the way the keyboard does (shrunk to at most 1200 points, JPEG at 0.8) with the
// read service's engine, and prints one JSON object per image: the transcript lines through the
// real transcript rules, the service's own lines with their left edges, the seconds the read took
// and the process's peak resident memory during the read (MiB, the loaded model included).
// With --bubbles, "bubbles" lists the chat bubbles found on the upload (box, side, colour).
// scripts/ocr-accuracy scores the output against the truth files.
//
// usage: ocr_transcribe [--reply] [--bubbles] [--original] [--perfect] IMAGE...
//   --bubbles   tell a reply transcript's speakers by the chat bubbles found on the upload
//   --original  upload the file's bytes as they are, unshrunk
//   --perfect   read nothing: take the image's true lines (STEM.lines.json, a list of {"text",
//               "box"}, or the "boxes" of STEM.json), scaled to the upload, as a perfect reader
//               would return them, so that the transcript rules and the bubbles are measured
//               apart from the reader's errors

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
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

// The picture the keyboard uploads for this file: decoded as `lumeno ocr` decodes a picked file (a
// picture at least twice the upload's size is averaged down while it is read), then shrunk, unless
// `isOriginal`.
platform::Result<platform::Image> keyboardImage(const std::string& file, bool isOriginal) {
  auto image = platform::decodeImage(
      file, {.minimumLongSide = isOriginal ? 0 : static_cast<int>(ocr::kLargestImageSide)});
  if (!image) return std::unexpected(image.error());
  const double ratio = ocr::kLargestImageSide / std::max(image->width(), image->height());
  if (ratio < 1 && !isOriginal)
    return platform::drawImage(*image, image->width() * ratio, image->height() * ratio);
  return image;
}

// The upload the keyboard would send for this file.
platform::Result<std::string> keyboardUpload(const std::string& file) {
  const auto image = keyboardImage(file, false);
  if (!image) return std::unexpected(image.error());
  return platform::encodeJpeg(*image, ocr::kUploadJpegQuality);
}

// The chat bubbles of the file, as the keyboard's reader finds them: on the picture it uploads,
// before it is compressed. None when the file cannot be decoded.
std::vector<screenshot::ChatBubble> bubblesOf(const std::string& file, bool isOriginal) {
  const auto image = keyboardImage(file, isOriginal);
  if (!image) return {};
  std::vector<std::uint8_t> rgb;
  const std::size_t pixels = std::size_t(image->pixelWidth) * std::size_t(image->pixelHeight);
  rgb.reserve(pixels * 3);
  for (std::size_t i = 0; i < pixels; ++i)
    for (std::size_t c = 0; c < 3; ++c)
      rgb.push_back(image->pixels[i * std::size_t(image->channels) + c]);
  return screenshot::findChatBubbles({image->pixelWidth, image->pixelHeight, rgb});
}

// The true lines of the image at `path` (see --perfect), boxes scaled by `scale`, as a read result
// document; none when no truth file lies beside the image.
std::optional<nlohmann::json> perfectRead(const std::string& path, double scale) {
  const std::string stem = path.substr(0, path.rfind('.'));
  nlohmann::json truth;
  if (std::ifstream lines(stem + ".lines.json"); lines) {
    truth = nlohmann::json::parse(lines, nullptr, false);
  } else if (std::ifstream file(stem + ".json"); file) {
    truth = nlohmann::json::parse(file, nullptr, false).value("boxes", nlohmann::json());
  }
  if (!truth.is_array()) return std::nullopt;
  nlohmann::json lines = nlohmann::json::array();
  for (const auto& line : truth) {
    const auto& box = line.at("box");
    std::vector<int> corners;
    for (const int i : {0, 1, 2, 1, 2, 3, 0, 3})
      corners.push_back(int(box.at(std::size_t(i)).get<double>() * scale));
    nlohmann::json words = nlohmann::json::array();
    words.push_back({{"boundingBox", corners}, {"text", line.at("text")}});
    lines.push_back({{"boundingBox", corners}, {"text", line.at("text")}, {"words", words}});
  }
  return nlohmann::json{{"status", "succeeded"},
                        {"analyzeResult", {{"readResults", {{{"lines", lines}}}}}}};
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
  const bool isPerfect = takeFlag("--perfect");
  auto engine = reader::OcrEngine::create();
  if (!engine) {
    std::cerr << engine.error().description << "\n";
    return 1;
  }
  for (const std::string& path : paths) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    std::string upload = bytes;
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
    nlohmann::json document;
    std::int64_t width = 0;
    nlohmann::json ocrLines = nlohmann::json::array();
    if (isPerfect) {
      const auto original = platform::decodeImage(bytes);
      const auto uploaded = platform::decodeImage(upload);
      auto read = original && uploaded
                      ? perfectRead(path, double(uploaded->pixelWidth) / original->pixelWidth)
                      : std::nullopt;
      if (!read) {
        std::cerr << path << ": cannot decode the image or find its true lines\n";
        return 1;
      }
      width = uploaded->pixelWidth;
      document = std::move(*read);
    } else {
      auto page = (*engine)->read(
          std::span(reinterpret_cast<const std::uint8_t*>(upload.data()), upload.size()));
      if (!page) {
        std::cerr << path << ": " << page.error() << "\n";
        return 1;
      }
      width = page->width;
      for (const auto& line : page->lines) ocrLines.push_back({line.box.left, line.text()});
      document = {{"status", "succeeded"},
                  {"analyzeResult", {{"readResults", {reader::readResultJson(*page)}}}}};
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    const auto result = ocr::decodeOCRResult(document.dump());
    if (!result) {
      std::cerr << path << ": " << result.error() << "\n";
      return 1;
    }
    nlohmann::json bubbles = nlohmann::json::array();
    std::vector<screenshot::ChatBubble> found;
    if (isReply && readsBubbles) found = bubblesOf(bytes, isOriginal);
    for (const auto& bubble : found)
      bubbles.push_back(
          {{"box", {bubble.box.left, bubble.box.top, bubble.box.right, bubble.box.bottom}},
           {"side", bubble.side == screenshot::BubbleSide::left ? "girl" : "guy"},
           {"colour", bubble.colour}});
    std::cout << nlohmann::json{{"image", path},
                                {"seconds", seconds.count()},
                                {"peakMiB", peakMemoryMiB()},
                                {"lines", isReply && readsBubbles
                                              ? ocr::buildBubbleTranscript(*result, width, found)
                                              : ocr::buildTranscript(*result, width, isReply)},
                                {"ocrLines", ocrLines},
                                {"bubbles", bubbles}}
                     .dump()
              << "\n";
  }
  return 0;
}
