#pragma once
// A chat's transcript told by its bubbles rather than by the columns of the lines' left edges.
//
// A line inside a bubble takes the bubble's side: "girl: " for bubbles on the left, "guy: " for
// those on the right, except that a line starting in her column (where the text of a bubble found
// as hers starts, near the screen's left edge, where his text never starts) is hers. Inside a
// bubble, a quoted reply (a surface of its own there), a smaller face at the bubble's foot (a time,
// a receipt, "Edited"), a sender's name heading it in a colour of its own, a file's name beside
// its icon, relative times ("3 mins ago") and the lines that the ignore patterns catch are left
// out. The input field's placeholder, in the lowest bubble-like field and fainter than the
// messages, is left out too.
//
// Lines outside every bubble are not dropped unread: those that may be a missed bubble's text
// (below the header, above the input field, not centred, with words, and neither level with a
// bubble nor just above or below one as a name or a time is; or of a word or two in the messages'
// own face, as a missed bubble between found ones is) take the side they lean to. When the bubbles
// found hold less than half of the text of their messages and of those lines, the page is read as
// one without bubbles (see page_without_bubbles.h), as is a page on which no line lies in a bubble.

#include <cstdint>
#include <string>
#include <vector>

#include "ocr/ocr_result.h"
#include "screenshot/chat_bubbles.h"

namespace lumeno::ocr {

// `bubbles` were found on the uploaded image, whose width is `imageWidth`, in the pixels of the
// result's bounding boxes. Pure. A line whose box has fewer than 8 numbers is left out.
std::vector<std::string> buildBubbleTranscript(const AzureOCRResult& result,
                                               std::int64_t imageWidth,
                                               const std::vector<screenshot::ChatBubble>& bubbles);

}  // namespace lumeno::ocr
