#pragma once
// What the OCR client read on one screenshot: the finished result, with what its transcript needs
// besides (the uploaded width and, when speakers are told by bubbles, the bubbles).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ocr/ocr_result.h"
#include "ocr/transcript_join.h"
#include "screenshot/chat_bubbles.h"

namespace lumeno::ocr {

struct ScreenshotReading {
  AzureOCRResult result;
  // Of the uploaded image, in the pixels of the result's boxes, with the fraction dropped.
  std::int64_t imageWidth = 0;
  std::int64_t imageHeight = 0;
  // Uploaded pixels per pixel of the screenshot as picked (1 when it was not shrunk).
  double uploadScale = 1;
  bool isReplyMode = false;
  // Set when a reply transcript's speakers are told by the bubbles found in the uploaded image.
  std::optional<std::vector<screenshot::ChatBubble>> bubbles;
};

// The screenshot's transcript lines: by its bubbles when it has them, else by the column rules in
// reply mode, else the plain lines. Pure.
std::vector<std::string> transcriptLines(const ScreenshotReading& reading);

// A transcript's text: its lines joined with "\n".
std::string joinLines(const std::vector<std::string>& lines);

// The transcript of a chat read from several screenshots, in order, with the overlaps kept once
// (joinTranscripts). A reply transcript read by the column rules is read as the one tall
// screenshot that the screenshots form would be: its columns are found on all of them at once, in
// the pixels that the tall screenshot would be uploaded in (shrunk to `largestSide` on its longer
// side, its height found from the lines that two screenshots both show), so one that shows only
// his bubbles still has her column, found in another, as its leftmost. One screenshot gives
// exactly transcriptLines. Pure.
JoinedTranscript joinedTranscript(const std::vector<ScreenshotReading>& readings,
                                  double largestSide,
                                  std::size_t maxBytes = kMaxJoinedTranscriptBytes);

}  // namespace lumeno::ocr
