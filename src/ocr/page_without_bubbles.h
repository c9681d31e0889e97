#pragma once
// A chat page on which no chat bubble was found, read for the bubble transcript.
//
// A flat or list layout (each message under its sender's name, all starting in one column at the
// left) is read as one column, hers: "girl: " before every line of that column. Left out are the
// status bar and the header (lines ending in the top band of the screen), centred notices and date
// lines, lines outside the column (the input bar, avatars' letters, times at the right), the lines
// that the ignore patterns catch, and the sender's name heading each message. A page whose text
// stands in more than one column (bubbles that were not found) is read by the column rules of
// buildTranscript, unchanged.

#include <cstdint>
#include <string>
#include <vector>

#include "ocr/line_box.h"
#include "ocr/ocr_result.h"

namespace lumeno::ocr {

// Whether a line's box lies where messages are: ending below the status bar and the header (23% of
// the width from the top), and not centred as a notice or a date line is.
bool liesAmongMessages(const LineBox& box, std::int64_t imageWidth);

// `imageWidth` is the width of the uploaded image in the pixels of the page's boxes. Pure. Lines
// whose box has fewer than 8 numbers are left out of the one-column reading.
std::vector<std::string> readPageWithoutBubbles(
    const AzureOCRResult::AnalyzeResult::ReadResult& page, std::int64_t imageWidth);

}  // namespace lumeno::ocr
