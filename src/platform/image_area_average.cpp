#include "platform/image_area_average.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace lumeno::platform {
namespace {

// Weights are fixed-point with 14 fractional bits, so that a weighted sum of 16-bit values stays
// within 32 bits.
constexpr int kWeightBits = 14;
constexpr std::uint32_t kWeightOne = 1u << kWeightBits;

// The source pixels one target pixel covers along one axis, and their weights (summing to one).
struct Span {
  int first = 0;
  std::vector<std::uint32_t> weights;
};

std::vector<Span> spans(int sourceSize, int targetSize) {
  const double step = static_cast<double>(sourceSize) / targetSize;
  std::vector<Span> result(static_cast<std::size_t>(targetSize));
  for (int t = 0; t < targetSize; ++t) {
    const double start = t * step;
    const double end = std::min((t + 1) * step, static_cast<double>(sourceSize));
    Span& span = result[static_cast<std::size_t>(t)];
    span.first = static_cast<int>(start);
    std::uint32_t total = 0;
    for (int s = span.first; s < end; ++s) {
      const double cover = std::min(end, s + 1.0) - std::max(start, static_cast<double>(s));
      const auto weight = static_cast<std::uint32_t>(std::lround(cover / step * kWeightOne));
      span.weights.push_back(weight);
      total += weight;
    }
    // Rounding may leave the sum a little off one; the largest weight absorbs the difference.
    auto largest = std::max_element(span.weights.begin(), span.weights.end());
    *largest = *largest + kWeightOne - total;
  }
  return result;
}

// One source row averaged across: 8 extra fractional bits per channel, colour premultiplied by
// alpha when there is alpha. The channel count is a template parameter so the inner loops unroll.
template <int kChannels>
void shrinkRow(const unsigned char* row, const std::vector<Span>& columns, std::uint16_t* out) {
  constexpr bool kHasAlpha = kChannels == 4;
  for (const Span& span : columns) {
    std::uint32_t sums[kChannels] = {};
    const unsigned char* pixel = row + static_cast<std::size_t>(span.first) * kChannels;
    for (const std::uint32_t weight : span.weights) {
      if constexpr (kHasAlpha) {
        const std::uint32_t alpha = pixel[3];
        for (int c = 0; c < 3; ++c) sums[c] += weight * ((pixel[c] * alpha + 127) / 255);
        sums[3] += weight * alpha;
      } else {
        for (int c = 0; c < kChannels; ++c) sums[c] += weight * pixel[c];
      }
      pixel += kChannels;
    }
    for (int c = 0; c < kChannels; ++c) {
      *out++ =
          static_cast<std::uint16_t>((sums[c] + (1u << (kWeightBits - 9))) >> (kWeightBits - 8));
    }
  }
}

unsigned char toByte(std::uint32_t sum) {
  // `sum` carries kWeightBits + 8 fractional bits.
  return static_cast<unsigned char>(
      std::min<std::uint32_t>(255, (sum + (1u << (kWeightBits + 7))) >> (kWeightBits + 8)));
}

}  // namespace

void areaAverage(const Image& source, Image& target) {
  const int channels = source.channels;
  const auto columns = spans(source.pixelWidth, target.pixelWidth);
  const auto rows = spans(source.pixelHeight, target.pixelHeight);
  const std::size_t rowValues = static_cast<std::size_t>(target.pixelWidth) * channels;
  const std::size_t sourceStride = static_cast<std::size_t>(source.pixelWidth) * channels;

  // Rows are shrunk across as they are needed; the one shared by two target rows is kept.
  std::vector<std::uint16_t> shrunk(rowValues);
  std::vector<std::uint32_t> sums(rowValues);
  int shrunkRow = -1;
  for (int y = 0; y < target.pixelHeight; ++y) {
    const Span& span = rows[static_cast<std::size_t>(y)];
    std::fill(sums.begin(), sums.end(), 0);
    for (std::size_t k = 0; k < span.weights.size(); ++k) {
      const int sourceRow = span.first + static_cast<int>(k);
      if (sourceRow != shrunkRow) {
        const unsigned char* row = source.pixels.data() + sourceStride * sourceRow;
        channels == 4 ? shrinkRow<4>(row, columns, shrunk.data())
                      : shrinkRow<3>(row, columns, shrunk.data());
        shrunkRow = sourceRow;
      }
      const std::uint32_t weight = span.weights[k];
      for (std::size_t i = 0; i < rowValues; ++i) sums[i] += weight * shrunk[i];
    }

    unsigned char* out = target.pixels.data() + rowValues * y;
    if (channels != 4) {
      for (std::size_t i = 0; i < rowValues; ++i) out[i] = toByte(sums[i]);
      continue;
    }
    for (std::size_t i = 0; i < rowValues; i += 4) {
      const std::uint32_t alpha = sums[i + 3] >> kWeightBits;  // 8 fractional bits
      for (int c = 0; c < 3; ++c) {
        const std::uint32_t premultiplied = sums[i + c] >> kWeightBits;
        out[i + c] = alpha == 0 ? 0
                                : static_cast<unsigned char>(std::min<std::uint32_t>(
                                      255, (premultiplied * 255 + alpha / 2) / alpha));
      }
      out[i + 3] = toByte(sums[i + 3]);
    }
  }
}

}  // namespace lumeno::platform
