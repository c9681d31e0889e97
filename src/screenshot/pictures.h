#pragma once
// Pictures among the text of a screenshot: compact glyphs that are no letters (an emoji, an
// avatar's disc, a small photo, a filled icon) and photos, wide stretches with no surface in them.
// Whatever lies inside a picture is no text.

#include <vector>

#include "screenshot/glyphs.h"
#include "screenshot/pixel_box.h"
#include "screenshot/rgb_image.h"
#include "screenshot/surface_map.h"

namespace lumeno::screenshot {

// The pictures among `candidates` (the glyphs that may be text), then the photos; `typicalHeight`
// is the median height of the candidates.
std::vector<PixelBox> findPictures(const RgbImage& image, const SurfaceMap& surfaces,
                                   const GlyphMap& glyphs, const GlyphGroup& candidates,
                                   int typicalHeight);

// Whether the middle of `box` lies in one of the pictures.
bool isInPicture(const std::vector<PixelBox>& pictures, const PixelBox& box);

}  // namespace lumeno::screenshot
