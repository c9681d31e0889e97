#include "platform/image_block_average.h"

#include <algorithm>

namespace lumeno::platform {
namespace {

// Adds one source row to the block sums. The channel count is a template parameter so the inner
// loops unroll.
template <int kChannels>
void addRowTo(const unsigned char* pixel, int sourceWidth, int factor, std::uint64_t* sum) {
  for (int blockStart = 0; blockStart < sourceWidth; blockStart += factor, sum += kChannels) {
    const int blockEnd = std::min(blockStart + factor, sourceWidth);
    // Local sums: the pixel bytes could alias `sum` as far as the compiler knows.
    std::uint64_t block[kChannels] = {};
    for (int x = blockStart; x < blockEnd; ++x, pixel += kChannels) {
      if constexpr (kChannels == 4) {
        for (int c = 0; c < 3; ++c) block[c] += std::uint32_t{pixel[c]} * pixel[3];
        block[3] += pixel[3];
      } else {
        for (int c = 0; c < 3; ++c) block[c] += pixel[c];
      }
    }
    for (int c = 0; c < kChannels; ++c) sum[c] += block[c];
  }
}

}  // namespace

int wholeBlockFactor(std::uint64_t longSide, int minimumLongSide) {
  if (minimumLongSide <= 0 || longSide < 2 * static_cast<std::uint64_t>(minimumLongSide)) return 1;
  return static_cast<int>(longSide / static_cast<std::uint64_t>(minimumLongSide));
}

BlockRowAverager::BlockRowAverager(Image& target, int sourceWidth, int sourceHeight, int factor)
    : target_(target),
      sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      factor_(std::max(factor, 1)) {
  target_.pixelWidth = (sourceWidth + factor_ - 1) / factor_;
  target_.pixelHeight = (sourceHeight + factor_ - 1) / factor_;
  target_.pixels.resize(static_cast<std::size_t>(target_.pixelWidth) * target_.pixelHeight *
                        target_.channels);
  sums_.assign(static_cast<std::size_t>(target_.pixelWidth) * target_.channels, 0);
}

void BlockRowAverager::addRow(const unsigned char* row, int y) {
  target_.hasAlpha() ? addRowTo<4>(row, sourceWidth_, factor_, sums_.data())
                     : addRowTo<3>(row, sourceWidth_, factor_, sums_.data());
  const int rowsInBlock = y % factor_ + 1;
  if (rowsInBlock == factor_ || y == sourceHeight_ - 1) emitRow(y / factor_, rowsInBlock);
}

// Turns the block sums into target row `y`; `rows` source rows went into it. Divisions are
// replaced by multiplications with fixed-point reciprocals: a 64-bit division per channel would
// cost more than reading the file.
void BlockRowAverager::emitRow(int y, int rows) {
  constexpr int kShift = 40;
  const auto reciprocal = [](std::uint64_t count) {
    return ((1ull << kShift) + count / 2) / count;
  };
  Image& image = target_;
  const int channels = image.channels;
  const int lastColumns = sourceWidth_ - (image.pixelWidth - 1) * factor_;
  const std::uint64_t fullCount = static_cast<std::uint64_t>(factor_) * rows;
  const std::uint64_t lastCount = static_cast<std::uint64_t>(lastColumns) * rows;
  const std::uint64_t fullReciprocal = reciprocal(fullCount);
  const std::uint64_t lastReciprocal = reciprocal(lastCount);
  const auto average = [](std::uint64_t sum, std::uint64_t inverse) {
    return static_cast<unsigned char>((sum * inverse + (1ull << (kShift - 1))) >> kShift);
  };

  unsigned char* out =
      image.pixels.data() + static_cast<std::size_t>(y) * image.pixelWidth * channels;
  std::uint64_t* sum = sums_.data();
  for (int x = 0; x < image.pixelWidth; ++x, out += channels, sum += channels) {
    const std::uint64_t inverse = x == image.pixelWidth - 1 ? lastReciprocal : fullReciprocal;
    // Copied out first: stores through `out` could alias `sum` as far as the compiler knows.
    const std::uint64_t r = sum[0], g = sum[1], b = sum[2], a = channels == 4 ? sum[3] : 0;
    sum[0] = sum[1] = sum[2] = 0;
    if (channels == 3) {
      out[0] = average(r, inverse);
      out[1] = average(g, inverse);
      out[2] = average(b, inverse);
      continue;
    }
    sum[3] = 0;
    // Colour sums are weighted by alpha, so they are divided by the alpha sum.
    const double perAlpha = a == 0 ? 0.0 : 1.0 / static_cast<double>(a);
    out[0] = static_cast<unsigned char>(static_cast<double>(r) * perAlpha + 0.5);
    out[1] = static_cast<unsigned char>(static_cast<double>(g) * perAlpha + 0.5);
    out[2] = static_cast<unsigned char>(static_cast<double>(b) * perAlpha + 0.5);
    out[3] = average(a, inverse);
  }
}

Image averageBlocks(const Image& source, int factor) {
  if (factor <= 1) return source;
  Image target{.channels = source.channels, .scale = source.scale, .pixels = {}};
  BlockRowAverager averager(target, source.pixelWidth, source.pixelHeight, factor);
  const std::size_t rowBytes = static_cast<std::size_t>(source.pixelWidth) * source.channels;
  for (int y = 0; y < source.pixelHeight; ++y)
    averager.addRow(source.pixels.data() + y * rowBytes, y);
  return target;
}

}  // namespace lumeno::platform
