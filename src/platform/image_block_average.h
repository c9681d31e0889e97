#pragma once
// Shrinking by whole-number blocks (2 x 2, 3 x 3, ...): each target pixel is the mean of one block
// of source pixels, the last column and row of blocks holding what is left over. Done row by row,
// so a decoder can shrink a picture while reading it, and bit for bit the same on a picture that
// is already in memory.

#include <cstdint>
#include <vector>

#include "platform/image.h"

namespace lumeno::platform {

// The block side that keeps the longer side at least `minimumLongSide` pixels: 1 (no shrinking)
// when `minimumLongSide` is not positive or the longer side is less than twice it.
int wholeBlockFactor(std::uint64_t longSide, int minimumLongSide);

// Averages source rows, given in order from the top, into the rows of `target`.
class BlockRowAverager {
 public:
  // `target`: channels set (3 or 4); its size and pixels are set here from the source's size.
  BlockRowAverager(Image& target, int sourceWidth, int sourceHeight, int factor);

  // Adds source row `y` (sourceWidth pixels of the target's channels); writes a target row once
  // its block of rows is complete. Colour is averaged weighted by alpha, so transparent pixels do
  // not bleed their colour.
  void addRow(const unsigned char* row, int y);

 private:
  void emitRow(int y, int rows);
  Image& target_;
  int sourceWidth_;
  int sourceHeight_;
  int factor_;
  std::vector<std::uint64_t> sums_;  // per block column and channel, colour weighted by alpha
};

// `source` shrunk by `factor` (1 gives a copy); a factor below 1 is taken as 1.
Image averageBlocks(const Image& source, int factor);

}  // namespace lumeno::platform
