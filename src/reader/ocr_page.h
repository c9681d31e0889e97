#pragma once
// What the read service found on one image, and its encoding as a Read v3.2 page.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "screenshot/pixel_box.h"

namespace lumeno::reader {

using screenshot::PixelBox;

struct OcrWord {
  PixelBox box;
  std::string text;
  double confidence = 0;  // 0 to 1
};

struct OcrLine {
  PixelBox box;
  std::vector<OcrWord> words;
  std::string text() const;  // the words joined with single spaces
  // Drops the words at the end read with less than `confidence`: there they are noise (an emoji
  // or an icon read as letters), unless spelt like a word ("awesome!!!" in a small face); before a
  // word read with confidence they are text, if misread (a bold "Il" on a small screen). A joiner
  // at the end joins nothing and goes too.
  void dropUnsureEnd(double confidence);
  double meanConfidence() const;  // of the words; 0 without words
};

// A dash or an ampersand standing alone: it joins the words around it ("Element - you know",
// "& more"), where other signs alone are mostly an icon or an emoji read as text.
bool isJoiner(std::string_view word);

// Boxes are in pixels of the image as it was uploaded; lines are in reading order.
struct OcrPage {
  int width = 0;
  int height = 0;
  std::vector<OcrLine> lines;
};

// One element of "readResults": page 1, angle 0, unit "pixel", every box as eight integers, the
// corners clockwise from the top-left.
nlohmann::json readResultJson(const OcrPage& page);

}  // namespace lumeno::reader
