#pragma once
// The chat bubbles of a screenshot, found from its surfaces alone (no text is read).
//
// A bubble is a surface of its own colour that holds a message: wider than tall, narrower than the
// screen, with a margin on both sides. Bars, the page background and the keyboard span the screen;
// keys and avatars are no wider than tall. Which side wrote a bubble is decided here too, since it
// takes all the bubbles of the screen: a bubble that leans on the left or right edge is hers or
// his, and one that leans on neither (nearly full width) is told by the colour of the bubbles that
// do lean.

#include <array>
#include <cstdint>
#include <vector>

#include "screenshot/pixel_box.h"
#include "screenshot/rgb_image.h"

namespace lumeno::screenshot {

enum class BubbleSide { left, right };

// The ink on one pixel row of a bubble: its pixels that stand out clearly from the bubble's colour,
// and their mean colour. A sender's name above the text is told by a colour of its own.
struct InkRow {
  int pixels = 0;
  std::array<std::uint8_t, 3> colour{};
};

struct ChatBubble {
  PixelBox box;
  std::array<std::uint8_t, 3> colour{};
  BubbleSide side = BubbleSide::left;
  // Surfaces of another colour inside the bubble: a quoted reply, a link's preview.
  std::vector<PixelBox> insets;
  // One per row of `box`, top to bottom, read between its rounded corners.
  std::vector<InkRow> ink;
};

// Top to bottom. A screenshot without bubbles (a profile, a plain text) gives none.
std::vector<ChatBubble> findChatBubbles(const RgbImage& image);

}  // namespace lumeno::screenshot
