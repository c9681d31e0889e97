#pragma once
// Bullets ("•") on a line of text, found by their shape: the OCR model has no such character and
// reads one as "*", "«" or "e", or not at all, so a bio written as a bulleted list would lose its
// bullets (and with them every line's exact text).

#include <vector>

#include "screenshot/pixel_box.h"
#include "screenshot/text_blocks.h"

namespace lumeno::reader {

// The bullets of `block`, left to right, in the block's own pixels (0, 0 its top-left). A bullet is
// a filled, round mark standing alone, about half as tall as the line's small letters and centred
// between their top and the baseline: a period sits on the baseline, the dot of an i above the
// small letters, an o is a ring as tall as they are, a middle dot ("·") is smaller.
std::vector<screenshot::PixelBox> findBullets(const screenshot::TextBlock& block);

}  // namespace lumeno::reader
