#pragma once
// The result document of the Read service's operation poll, and its strict decoder.
//
// The records are read-only: they are decoded from each poll answer and never encoded. A document
// that breaks any reading rule fails as a whole; no partly filled record is ever handed out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace lumeno::ocr {

struct AzureOCRResult {
  struct AnalyzeResult {
    // One page of the submitted image; a screenshot has one.
    struct ReadResult {
      // One recognized line, in the service's reading order. It has no text of its own: its text
      // is rebuilt from its words.
      struct Line {
        struct Word {
          std::vector<std::int64_t> boundingBox;
          std::string text;
          friend bool operator==(const Word&, const Word&) = default;
        };
        // Corners as x, y pairs in pixels of the submitted image, clockwise from the top-left, so
        // element 0 is the left x and element 2 the right x of the top edge.
        std::vector<std::int64_t> boundingBox;
        std::vector<Word> words;
        friend bool operator==(const Line&, const Line&) = default;
      };
      std::vector<Line> lines;
      friend bool operator==(const ReadResult&, const ReadResult&) = default;
    };
    std::vector<ReadResult> readResults;
    friend bool operator==(const AnalyzeResult&, const AnalyzeResult&) = default;
  };

  // "succeeded" (exactly) once the text is ready; any other value means not ready yet.
  std::string status;
  std::optional<AnalyzeResult> analyzeResult;
  friend bool operator==(const AzureOCRResult&, const AzureOCRResult&) = default;
};

// Error domain of a document that is not JSON or breaks the reading rules.
inline constexpr std::string_view kOCRResultErrorDomain = "decoding";

// Decodes a UTF-8 JSON document. Required members must be present with the right JSON type,
// bounding-box elements must be whole numbers that fit 64 bits (12.0 and 1e2 do, 12.5 does not),
// "analyzeResult" may be missing or null, unknown members are ignored at every level.
platform::Result<AzureOCRResult> decodeOCRResult(std::string_view json);

}  // namespace lumeno::ocr
