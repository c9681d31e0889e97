#pragma once
// Screenshots drawn in code for the reader's tests: lines of text in a real font (Debian's
// DejaVu Sans, which has the bullet and the ellipsis) on a flat page, light or dark.

#include <string>
#include <vector>

namespace lumeno::reader::testing {

struct DrawnPage {
  std::vector<std::string> lines;  // UTF-8, one visual line each, drawn top to bottom
  int width = 600;
  int textSize = 32;  // pixels from the font's ascent to its descent
  bool isDark = false;
};

// The page as a JPEG at the keyboard's upload quality; empty when the font is missing.
std::string drawnScreenshot(const DrawnPage& page);

}  // namespace lumeno::reader::testing
