#include "screenshot/surface_map.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <utility>

namespace lumeno::screenshot {
namespace {

// Compression noise on a flat colour stays within this.
constexpr int kFlatNoise = 4;
// Touching surfaces whose colours differ by at most this are one plane: the bands of a gradient,
// a pale bubble on white. Text may run across them.
constexpr int kPlaneStep = 24;
// Two surfaces linked by this many smooth paths through small regions are bands of one gradient.
constexpr std::size_t kMinBridges = 3;

// Sorts pairs of region numbers (each below `regions`) and drops repeats: by the first of each
// pair into buckets, then each small bucket by the second. A screenshot has tens of thousands.
void sortUnique(std::vector<std::pair<int, int>>& pairs, std::size_t regions) {
  std::vector<int> bucketStart(regions + 1, 0);
  for (const auto& pair : pairs) ++bucketStart[std::size_t(pair.first) + 1];
  std::partial_sum(bucketStart.begin(), bucketStart.end(), bucketStart.begin());
  std::vector<std::pair<int, int>> sorted(pairs.size());
  std::vector<int> next(bucketStart.begin(), bucketStart.end() - 1);
  for (const auto& pair : pairs) sorted[std::size_t(next[std::size_t(pair.first)]++)] = pair;
  for (std::size_t r = 0; r < regions; ++r)
    std::sort(sorted.begin() + bucketStart[r], sorted.begin() + bucketStart[r + 1]);
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  pairs = std::move(sorted);
}

// Maps every region, or with `isSurfacesOnly` the surfaces and their planes alone, leaving the
// small regions unset on any surface (findSurfaces needs none of them, and saves that pass).
class SurfaceMapper {
 public:
  SurfaceMapper(const RgbImage& image, SurfaceTolerance tolerance, bool isSurfacesOnly)
      : tolerance_(tolerance),
        isSurfacesOnly_(isSurfacesOnly),
        image_(image),
        width_(image.width),
        height_(image.height) {
    map_.width = width_;
    map_.height = height_;
    map_.regionOf.resize(std::size_t(width_) * height_);
  }

  SurfaceMap run() && {
    if (!labelRegions()) return {};
    markSurfaces();
    hostSmallRegions();
    return std::move(map_);
  }

 private:
  const std::uint8_t* pixel(int i) const { return image_.pixels.data() + 3 * std::size_t(i); }

  // Grows each region from a seed pixel: a neighbour joins when it is close both to the pixel it
  // touches and to the seed's colour, so no gradient of small steps (a blurred or compressed edge)
  // can leak one surface into another. Seeds are taken first where the colour is flat, so that a
  // surface grows from its own colour rather than from the blended rim where it is first met.
  //
  // Gives up (false) on a picture so busy that most of its pixels stand alone, like noise: it
  // holds no readable text, and its regions would cost far more memory than the pixels.
  bool labelRegions() {
    std::fill(map_.regionOf.begin(), map_.regionOf.end(), -1);
    const std::size_t mostRegions = map_.regionOf.size() / 2 + 1;
    // Pixels on the image's border are never flat.
    for (int y = 1; y + 1 < height_; ++y) {
      for (int x = 1, i = y * width_ + 1; x + 1 < width_; ++x, ++i) {
        if (map_.regionOf[i] < 0 && isFlat(i)) grow(i);
      }
    }
    for (int seed = 0; seed < int(map_.regionOf.size()) && map_.regions.size() <= mostRegions;
         ++seed) {
      if (map_.regionOf[seed] < 0) grow(seed);
    }
    return map_.regions.size() <= mostRegions;
  }

  // Whether pixel i, off the image's border, has the colour of its four neighbours.
  bool isFlat(int i) const {
    const std::uint8_t* here = pixel(i);
    const auto isNear = [&](int n) {
      return isSameColour(here, pixel(n)) || channelDistance(here, pixel(n)) <= kFlatNoise;
    };
    return isNear(i - 1) && isNear(i + 1) && isNear(i - width_) && isNear(i + width_);
  }

  // Grows the region of `seed` a row's run at a time: each run is stretched left and right as far
  // as its pixels join, and from the run, the rows above and below are entered wherever a pixel
  // joins the one beside it in the run. Of neighbouring pixels there that join each other too,
  // only the first is queued: stretching its run takes the others.
  void grow(int seed) {
    const int label = int(map_.regions.size());
    Region& region = map_.regions.emplace_back();
    const std::uint8_t* seedColour = pixel(seed);
    int* const labels = map_.regionOf.data();
    const int step = tolerance_.step, spread = tolerance_.spread;
    // Whether pixel n, not yet in any region, joins from its neighbour `from`, a pixel of the
    // region. A neighbour of the same colour is as near the seed's colour as `from`: on a flat
    // surface, most are.
    const auto joins = [&](int from, int n) {
      if (labels[n] >= 0) return false;
      const std::uint8_t *a = pixel(from), *b = pixel(n);
      return isSameColour(a, b) ||
             (channelDistance(a, b) <= step && channelDistance(seedColour, b) <= spread);
    };
    PixelBox box = kEmptyBox;
    int area = 0;
    std::array<std::uint32_t, 3> colourSum{};
    labels[seed] = label;
    stack_.push_back(seed);
    while (!stack_.empty()) {
      const int start = stack_.back();
      stack_.pop_back();
      const int y = start / width_, rowStart = y * width_, rowEnd = rowStart + width_;
      int left = start, right = start;  // the run, both inclusive
      while (left > rowStart && joins(left, left - 1)) labels[--left] = label;
      while (right + 1 < rowEnd && joins(right, right + 1)) labels[++right] = label;
      area += right - left + 1;
      include(box, left - rowStart, y);
      include(box, right - rowStart, y);
      for (int i = left; i <= right; ++i) {
        for (int c = 0; c < 3; ++c) colourSum[c] += pixel(i)[c];
      }
      for (const int offset : {-width_, width_}) {
        if ((offset < 0 && y == 0) || (offset > 0 && y + 1 == height_)) continue;
        bool isBesideJoined = false;  // the previous pixel of that row joined from this run
        for (int i = left; i <= right; ++i) {
          const int n = i + offset;
          if (!joins(i, n)) {
            isBesideJoined = false;
            continue;
          }
          if (!isBesideJoined || !joins(n - 1, n)) {
            labels[n] = label;
            stack_.push_back(n);
          }
          isBesideJoined = true;
        }
      }
    }
    region.area = area;
    region.box = box;
    region.colourSum = colourSum;
  }

  void markSurfaces() {
    // Sizes scale with the screenshot: a bubble or an app bar is far larger than any glyph. A
    // band of a gradient that runs down a bubble is as wide as the bubble but may be short.
    const int unit = std::max(1, width_ / 100);
    for (Region& region : map_.regions) {
      for (int c = 0; c < 3; ++c)
        region.colour[c] = std::uint8_t(region.colourSum[c] / region.area);
      const int width = region.box.width(), height = region.box.height();
      region.isSurface = region.area >= 16 * unit * unit && width >= 4 * unit &&
                         (height >= 3 * unit || (width >= 8 * unit && height >= unit));
    }
  }

  // A seam is a blended edge a few pixels thick; a wider strip where two surfaces meet (a band of
  // a gradient cut short by a line of text) is background.
  static bool isThin(const Region& region) {
    return region.area <= 4 * (region.box.width() + region.box.height());
  }

  // Pairs of surfaces too near in colour for either to be ink on the other, joined down or across
  // by at least kMinBridges paths through small regions along which no step between neighbouring
  // pixels is as large as between two planes.
  std::vector<std::pair<int, int>> smoothBridges(const std::vector<std::uint8_t>& isSurface) const {
    const int* const labels = map_.regionOf.data();
    const int longest = 8 * std::max(1, width_ / 100);
    // Counted by pair of surfaces: few surfaces meet, however many pixels their edges have.
    std::map<std::pair<int, int>, std::size_t> paths;
    auto walk = [&](int from, int step, int steps) {
      const int surface = map_.regionOf[from];
      for (int i = from, k = 0; k < steps; ++k, i += step) {
        if (channelDistance(pixel(i), pixel(i + step)) > kPlaneStep) return;
        const int next = labels[i + step];
        if (!isSurface[next]) continue;
        if (next != surface && channelDistance(map_.regions[surface].colour.data(),
                                               map_.regions[next].colour.data()) < kInkContrast)
          ++paths[{std::min(surface, next), std::max(surface, next)}];
        return;
      }
    };
    for (int y = 0; y + 1 < height_; ++y) {
      for (int x = 0; x + 1 < width_; ++x) {
        const int i = y * width_ + x;
        if (!isSurface[labels[i]]) continue;
        if (!isSurface[labels[i + width_]]) walk(i, width_, std::min(longest, height_ - 1 - y));
        if (!isSurface[labels[i + 1]]) walk(i, 1, std::min(longest, width_ - 1 - x));
      }
    }
    std::vector<std::pair<int, int>> bridges;
    for (const auto& [pair, count] : paths) {
      if (count >= kMinBridges) bridges.push_back(pair);
    }
    return bridges;
  }

  // Every small region lies on the surface it touches most; one that touches two surfaces is a
  // seam between them. Regions that touch no surface (the inside of a glyph, the middle of a wide
  // seam) take over the verdict of their neighbours.
  void hostSmallRegions() {
    struct Vote {
      int surface = -1;
      int count = 0;
    };
    std::vector<std::array<Vote, 2>> votes(map_.regions.size());
    std::vector<std::pair<int, int>> smallPairs;
    auto vote = [&](int small, int surface) {
      for (Vote& v : votes[small]) {
        if (v.surface == surface || v.surface < 0) {
          v.surface = surface;
          ++v.count;
          return;
        }
      }
    };
    std::vector<int> planeParent(map_.regions.size());
    std::iota(planeParent.begin(), planeParent.end(), 0);
    auto findPlane = [&](int r) {
      while (planeParent[r] != r) r = planeParent[r] = planeParent[planeParent[r]];
      return r;
    };
    const std::vector<std::uint8_t> isSurface = surfaceFlags(map_);
    // Pairs of small regions met last, across and down: most pairs meet again at the next pixel.
    std::array<std::pair<int, int>, 2> lastPairs{std::pair(-1, -1), std::pair(-1, -1)};
    auto touch = [&](int a, int b, int direction) {
      const bool aSurface = isSurface[a], bSurface = isSurface[b];
      if (aSurface && bSurface &&
          channelDistance(map_.regions[a].colour.data(), map_.regions[b].colour.data()) <=
              kPlaneStep) {
        const int pa = findPlane(a), pb = findPlane(b);
        planeParent[std::max(pa, pb)] = std::min(pa, pb);
      }
      if (aSurface && !bSurface) vote(b, a);
      if (bSurface && !aSurface) vote(a, b);
      const std::pair pair(std::min(a, b), std::max(a, b));
      if (!aSurface && !bSurface && !isSurfacesOnly_ && lastPairs[direction] != pair) {
        smallPairs.push_back(pair);
        lastPairs[direction] = pair;
      }
    };
    const int* const labels = map_.regionOf.data();
    for (int y = 0; y < height_; ++y) {
      for (int x = 0, i = y * width_; x < width_; ++x, ++i) {
        if (x + 1 < width_ && labels[i] != labels[i + 1]) touch(labels[i], labels[i + 1], 0);
        if (y + 1 < height_ && labels[i] != labels[i + width_])
          touch(labels[i], labels[i + width_], 1);
      }
    }
    // Bands of a gradient may be parted by a strip too small to be a surface; a strip whose colour
    // lies near both surfaces beside it joins them into one plane as if they touched.
    for (std::size_t r = 0; r < map_.regions.size(); ++r) {
      const auto& [first, second] = votes[r];
      const std::uint8_t* strip = map_.regions[r].colour.data();
      if (!map_.regions[r].isSurface && first.surface >= 0 && second.surface >= 0 &&
          channelDistance(strip, map_.regions[first.surface].colour.data()) <= kPlaneStep &&
          channelDistance(strip, map_.regions[second.surface].colour.data()) <= kPlaneStep) {
        const int pa = findPlane(first.surface), pb = findPlane(second.surface);
        planeParent[std::max(pa, pb)] = std::min(pa, pb);
      }
    }
    // A steep gradient under a line of text: the text cuts the band between two surfaces into
    // pieces too small to be surfaces, yet between the letters the colour still runs from one
    // surface to the other in small steps, where an edge would jump.
    for (auto [a, b] : smoothBridges(isSurface)) {
      const int pa = findPlane(a), pb = findPlane(b);
      planeParent[std::max(pa, pb)] = std::min(pa, pb);
    }
    map_.planeBoxes.assign(map_.regions.size(), kEmptyBox);
    for (int r = 0; r < int(map_.regions.size()); ++r) {
      if (!map_.regions[r].isSurface) continue;
      map_.regions[r].plane = findPlane(r);
      PixelBox& box = map_.planeBoxes[map_.regions[r].plane];
      include(box, map_.regions[r].box.left, map_.regions[r].box.top);
      include(box, map_.regions[r].box.right - 1, map_.regions[r].box.bottom - 1);
    }
    if (isSurfacesOnly_) return;
    std::vector<bool> isDecided(map_.regions.size(), false);
    for (std::size_t r = 0; r < map_.regions.size(); ++r) {
      if (map_.regions[r].isSurface) continue;
      auto [first, second] = votes[r];
      if (first.count < second.count) std::swap(first, second);
      if (first.surface < 0) continue;
      map_.regions[r].host = first.surface;
      map_.regions[r].isSeam =
          second.surface >= 0 && second.count * 10 >= first.count &&
          map_.regions[second.surface].plane != map_.regions[first.surface].plane &&
          isThin(map_.regions[r]);
      isDecided[r] = true;
    }
    sortUnique(smallPairs, map_.regions.size());
    for (bool changed = true; changed;) {
      changed = false;
      for (auto [a, b] : smallPairs) {
        if (isDecided[a] == isDecided[b]) continue;
        const auto [from, to] = isDecided[a] ? std::pair(a, b) : std::pair(b, a);
        map_.regions[to].host = map_.regions[from].host;
        map_.regions[to].isSeam = map_.regions[from].isSeam;
        isDecided[to] = true;
        changed = true;
      }
    }
    // An edge blended over two or three pixels splits into a strip on each surface; neighbouring
    // strips on different surfaces are both seam.
    for (auto [a, b] : smallPairs) {
      if (map_.regions[a].host >= 0 && map_.regions[b].host >= 0 &&
          map_.regions[map_.regions[a].host].plane != map_.regions[map_.regions[b].host].plane) {
        map_.regions[a].isSeam = map_.regions[a].isSeam || isThin(map_.regions[a]);
        map_.regions[b].isSeam = map_.regions[b].isSeam || isThin(map_.regions[b]);
      }
    }
  }

  SurfaceTolerance tolerance_;
  bool isSurfacesOnly_;
  const RgbImage& image_;
  int width_;
  int height_;
  SurfaceMap map_;
  std::vector<int> stack_;
};

}  // namespace

std::vector<std::uint8_t> surfaceFlags(const SurfaceMap& map) {
  std::vector<std::uint8_t> flags(map.regions.size());
  for (std::size_t r = 0; r < flags.size(); ++r) flags[r] = map.regions[r].isSurface;
  return flags;
}

SurfaceMap mapSurfaces(const RgbImage& image, SurfaceTolerance tolerance) {
  if (image.width <= 0 || image.height <= 0 || !isAnalysable(image)) return {};
  return SurfaceMapper(image, tolerance, false).run();
}

std::vector<Surface> findSurfaces(const RgbImage& image, SurfaceTolerance tolerance) {
  if (image.width <= 0 || image.height <= 0 || !isAnalysable(image)) return {};
  std::vector<Surface> found;
  for (const Region& region : SurfaceMapper(image, tolerance, true).run().regions) {
    if (region.isSurface) found.push_back({region.box, region.colour, region.area, region.plane});
  }
  return found;
}

}  // namespace lumeno::screenshot
