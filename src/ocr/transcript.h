#pragma once
// Turns a finished OCR result into transcript lines.
//
// Reply mode reads a chat: every line is labelled "girl: " (the leftmost bubble column of its page)
// or "guy: " (any other column), judged only by the x of the line's left edge. The other mode
// reads a profile: clutter lines are dropped and the rest kept verbatim.

#include <cstdint>
#include <string>
#include <vector>

#include "ocr/ocr_result.h"

namespace lumeno::ocr {

// `imageWidth` is the uploaded image's width in the pixels of the bounding boxes. Pure: no I/O,
// callable from any thread. Pages are handled in order and their lines appended. In reply mode a
// page with no column (no line survives the clutter filter) contributes nothing, and a line whose
// bounding box has fewer than 3 elements is left out.
std::vector<std::string> buildTranscript(const AzureOCRResult& result, std::int64_t imageWidth,
                                         bool isReplyMode);

// The words' texts joined with single spaces; a line without words has the empty text.
std::string lineText(const AzureOCRResult::AnalyzeResult::ReadResult::Line& line);

}  // namespace lumeno::ocr
