#include "reader/ocr_page.h"

namespace lumeno::reader {
namespace {

nlohmann::json corners(const PixelBox& box) {
  return {box.left, box.top, box.right, box.top, box.right, box.bottom, box.left, box.bottom};
}

}  // namespace

std::string OcrLine::text() const {
  std::string text;
  for (const OcrWord& word : words) {
    if (!text.empty()) text += ' ';
    text += word.text;
  }
  return text;
}

void OcrLine::dropUnsureEnd(double confidence) {
  while (!words.empty() && words.back().confidence < confidence) words.pop_back();
}

nlohmann::json readResultJson(const OcrPage& page) {
  nlohmann::json lines = nlohmann::json::array();
  for (const OcrLine& line : page.lines) {
    nlohmann::json words = nlohmann::json::array();
    for (const OcrWord& word : line.words) {
      words.push_back({{"boundingBox", corners(word.box)},
                       {"text", word.text},
                       {"confidence", word.confidence}});
    }
    lines.push_back({{"boundingBox", corners(line.box)}, {"text", line.text()}, {"words", words}});
  }
  return {{"page", 1},       {"angle", 0},    {"width", page.width}, {"height", page.height},
          {"unit", "pixel"}, {"lines", lines}};
}

}  // namespace lumeno::reader
