#pragma once
// Shrinking by area averaging: each target pixel is the mean of the source area it covers, with
// partly covered source pixels weighted by their share. Alias-free for any reduction, and several
// times faster than a general resampling filter on phone-sized pictures.

#include "platform/image.h"

namespace lumeno::platform {

// Fills `target` (its size and channels already set, pixels allocated) from `source`, which must
// be at least as large in both directions and have the same channels. Colour is averaged weighted
// by alpha, so transparent pixels do not bleed their colour.
void areaAverage(const Image& source, Image& target);

}  // namespace lumeno::platform
