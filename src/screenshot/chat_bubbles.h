#pragma once
// The chat bubbles of a screenshot, found from its surfaces alone (no text is read).
//
// A bubble is a surface of its own colour that holds a message: narrower than the screen, with a
// margin on both sides, and text on it (a patch of wallpaper has none). Bars, the page background
// and the keyboard span the screen; keys stand in rows of like keys; avatars and buttons are no
// wider than tall unless they wear the colour of the page's bubbles (a bubble of one short word
// does), and an avatar beside a bubble, on its rows, is none. The bands of a gradient make one
// bubble, white bubbles on a page a few steps greyer are looked for at a finer tolerance, and a
// frame around a photo on the page is none. Which side wrote a bubble is decided here too, since
// it takes all the bubbles of the screen: one standing in her column (where several bubbles'
// left edges lie furthest left) or his (where several right edges lie furthest right) is of that
// side; one standing in neither takes the side of the nearer column, and one in both (nearly full
// width) or about as near both is told by the colour of the others.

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
  // Parts of the bubble that hold no message: surfaces of another colour (a quoted reply, a link's
  // preview, a file's icon) and a quote marked by a bar down its left.
  std::vector<PixelBox> insets;
  // One per row of `box`, top to bottom, read between its rounded corners.
  std::vector<InkRow> ink;
};

// Top to bottom. A screenshot without bubbles (a profile, a plain text) gives none.
std::vector<ChatBubble> findChatBubbles(const RgbImage& image);

// Sets the side of every bubble from the columns all of them stand in (see above), for bubbles
// whose boxes were corrected after they were found.
void decideBubbleSides(std::vector<ChatBubble>& bubbles, int screenWidth);

}  // namespace lumeno::screenshot
