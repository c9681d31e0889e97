#include "screenshot/text_blocks.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <map>
#include <numeric>
#include <span>
#include <utility>

#include "screenshot/surfaces.h"

namespace lumeno::screenshot {
namespace {

// Compression noise on a flat colour stays within this.
constexpr int kFlatNoise = 4;
// Touching surfaces whose colours differ by at most this are one plane: the bands of a gradient,
// a pale bubble on white. Text may run across them.
constexpr int kPlaneStep = 24;
// A glyph with at least this share (percent) of its pixels beside a seam lies along an edge.
constexpr int kEdgePercent = 50;
// Two surfaces linked by this many smooth paths through small regions are bands of one gradient.
constexpr std::size_t kMinBridges = 3;
// A pixel at least this far (largest channel difference) from its surface's colour is ink.
constexpr int kInkContrast = 48;
// On a plane whose strongest ink is weak, this share (percent) of it is ink, down to this much.
constexpr int kFaintInkPercent = 60;
constexpr int kFaintestInk = 28;
// Specks smaller than this many pixels are compression noise, not glyphs.
constexpr int kMinGlyphPixels = 3;
// Letters shorter than this are unreadable: such marks are specks, dots or commas.
constexpr int kMinLetterHeight = 4;
// No glyph is more than this many times as tall or wide as the median glyph height.
constexpr int kMaxGlyphSize = 6;
// A glyph whose runs of pixels, across and down, span on average at least this share (percent) of
// its width and height, and that holds a square this share of its narrow side, is a filled shape:
// a wedge spans half and holds a square of half its height; a bold o holds one of a third.
constexpr int kFilledPercent = 40;
// Neighbouring glyphs whose ink differs this much (largest channel difference) are different text.
constexpr int kNewColour = 60;
// Between glyphs, a gap of at least this many tenths of the line's glyph height is a space: the
// gaps between letters of a word are narrower, word spaces wider.
constexpr int kWordGapTenths = 4;
// A cell with at least this share (percent) of its pixels off every surface is busy; busy cells
// at least this many across and down are a photo.
constexpr int kBusyPercent = 60;
constexpr int kPhotoCells = 3;
// Up to this many glyphs far taller than the text around them are a drawing.
constexpr std::size_t kMostDrawingMarks = 3;
// An upright bar at least this many tenths of the typical glyph height tall is a rule, no letter.
constexpr int kRuleTenths = 25;
// A line whose median glyph is shorter than its height divided by this is specks, not text.
constexpr int kSpeckledLine = 3;
// A face whose tallest letter is at most this share (percent) of another's is smaller: a time
// beside a message, when a space this many tenths of the glyph height, and half as wide again as
// the line's word spaces, sets it apart.
constexpr int kSmallerFacePercent = 80;
constexpr int kFaceGapTenths = 8;
// A line no taller than this (a time under a bubble on a small screen) is small text: its thin
// strokes and the dots of its colon never reach the ink's full strength, and are painted this
// many times darker than the stretch to its strongest ink, so that they survive when read.
constexpr int kSmallLineHeight = 10;
constexpr int kSmallLineDarkening = 2;
// A painted pixel at least half as dark as a block's strongest ink is part of a mark.
constexpr std::uint8_t kMarkLevel = 127;
// A glyph pixel this far (largest channel difference) from every blend of its surface's colour
// and the glyph's ink colour has a third colour: letters have one ink, emoji and photos many.
constexpr int kOtherColour = 64;

int channelDistance(const std::uint8_t* a, const std::uint8_t* b) {
  return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

void include(PixelBox& box, int x, int y) {
  box.left = std::min(box.left, x);
  box.top = std::min(box.top, y);
  box.right = std::max(box.right, x + 1);
  box.bottom = std::max(box.bottom, y + 1);
}

constexpr PixelBox kEmptyBox{INT_MAX, INT_MAX, INT_MIN, INT_MIN};

// A run of pixels of one colour (within tolerance). Large ones are surfaces; small ones are pieces
// of glyphs, of icons, or seams where two surfaces meet.
struct Region {
  int area = 0;
  PixelBox box = kEmptyBox;
  std::array<std::uint32_t, 3> colourSum{};  // fits: at most kMaxTextBlockPixels of 255 each
  std::array<std::uint8_t, 3> colour{};
  bool isSurface = false;
  bool isSeam = false;  // touches two surfaces: an anti-aliased edge between them, not ink
  int host = -1;        // the surface a small region lies on
  int plane = -1;       // a surface's plane: the first surface of it, as found
};

struct Glyph {
  PixelBox box = kEmptyBox;
  int pixels = 0;
  int plane = -1;
  int strongestInk = 0;
  std::array<std::uint8_t, 3> colour{};  // of its strongest pixel
  int edgePixels = 0;                    // pixels that touch a seam or a surface of another plane
  // Lies along a seam or another surface: a compression ripple beside a bubble's edge, not a
  // letter, which may touch one only where a stroke ends.
  bool isAtEdge() const { return edgePixels * 100 >= pixels * kEdgePercent; }
  bool isSolid() const { return pixels * 100 >= box.width() * box.height() * 75; }
  // A single upright stroke (l, I, 1 at small sizes): anti-aliasing keeps it paler than its text.
  bool isHairline() const { return box.width() * 4 <= box.height(); }
};

class BlockFinder {
 public:
  explicit BlockFinder(const RgbImage& image, SurfaceTolerance tolerance = {})
      : tolerance_(tolerance),
        image_(image),
        width_(image.width),
        height_(image.height),
        labels_(static_cast<std::size_t>(width_) * height_) {}

  std::vector<TextBlock> run() {
    if (!findPlanes()) return {};
    measureInk();
    findGlyphs();
    return buildBlocks();
  }

  // The flat surfaces alone, for readers of a screen's layout rather than its text.
  std::vector<Surface> surfaces() {
    if (!findPlanes()) return {};
    std::vector<Surface> found;
    for (const Region& region : regions_) {
      if (region.isSurface) found.push_back({region.box, region.colour, region.area, region.plane});
    }
    return found;
  }

 private:
  bool findPlanes() {
    if (width_ <= 0 || height_ <= 0 || !labelRegions()) return false;
    findSurfaces();
    hostSmallRegions();
    return true;
  }

  const std::uint8_t* pixel(int i) const { return image_.pixels.data() + 3 * std::size_t(i); }

  // Grows each region from a seed pixel: a neighbour joins when it is close both to the pixel it
  // touches and to the seed's colour, so no gradient of small steps (a blurred or compressed edge)
  // can leak one surface into another. Seeds are taken first where the colour is flat, so that a
  // surface grows from its own colour rather than from the blended rim where it is first met.
  //
  // Gives up (false) on a picture so busy that most of its pixels stand alone, like noise: it
  // holds no readable text, and its regions would cost far more memory than the pixels.
  bool labelRegions() {
    std::fill(labels_.begin(), labels_.end(), -1);
    const std::size_t mostRegions = labels_.size() / 2 + 1;
    for (int seed = 0; seed < int(labels_.size()); ++seed) {
      if (labels_[seed] < 0 && isFlat(seed)) grow(seed);
    }
    for (int seed = 0; seed < int(labels_.size()) && regions_.size() <= mostRegions; ++seed) {
      if (labels_[seed] < 0) grow(seed);
    }
    return regions_.size() <= mostRegions;
  }

  bool isFlat(int i) const {
    const int x = i % width_, y = i / width_;
    if (x == 0 || y == 0 || x + 1 == width_ || y + 1 == height_) return false;
    for (int n : {i - 1, i + 1, i - width_, i + width_}) {
      if (channelDistance(pixel(i), pixel(n)) > kFlatNoise) return false;
    }
    return true;
  }

  void grow(int seed) {
    const int label = int(regions_.size());
    Region& region = regions_.emplace_back();
    const std::uint8_t* seedColour = pixel(seed);
    labels_[seed] = label;
    stack_.push_back(seed);
    while (!stack_.empty()) {
      const int i = stack_.back();
      stack_.pop_back();
      const int x = i % width_, y = i / width_;
      ++region.area;
      include(region.box, x, y);
      for (int c = 0; c < 3; ++c) region.colourSum[c] += pixel(i)[c];
      auto join = [&](int n) {
        if (labels_[n] < 0 && channelDistance(pixel(i), pixel(n)) <= tolerance_.step &&
            channelDistance(seedColour, pixel(n)) <= tolerance_.spread) {
          labels_[n] = label;
          stack_.push_back(n);
        }
      };
      if (x > 0) join(i - 1);
      if (x + 1 < width_) join(i + 1);
      if (y > 0) join(i - width_);
      if (y + 1 < height_) join(i + width_);
    }
  }

  void findSurfaces() {
    // Sizes scale with the screenshot: a bubble or an app bar is far larger than any glyph. A
    // band of a gradient that runs down a bubble is as wide as the bubble but may be short.
    const int unit = std::max(1, width_ / 100);
    for (Region& region : regions_) {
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
  std::vector<std::pair<int, int>> smoothBridges() const {
    const int longest = 8 * std::max(1, width_ / 100);
    // Counted by pair of surfaces: few surfaces meet, however many pixels their edges have.
    std::map<std::pair<int, int>, std::size_t> paths;
    auto walk = [&](int from, int step, int steps) {
      const int surface = labels_[from];
      for (int i = from, k = 0; k < steps; ++k, i += step) {
        if (channelDistance(pixel(i), pixel(i + step)) > kPlaneStep) return;
        const int next = labels_[i + step];
        if (!regions_[next].isSurface) continue;
        if (next != surface && channelDistance(regions_[surface].colour.data(),
                                               regions_[next].colour.data()) < kInkContrast)
          ++paths[{std::min(surface, next), std::max(surface, next)}];
        return;
      }
    };
    for (int y = 0; y + 1 < height_; ++y) {
      for (int x = 0; x + 1 < width_; ++x) {
        const int i = y * width_ + x;
        if (!regions_[labels_[i]].isSurface) continue;
        if (!regions_[labels_[i + width_]].isSurface)
          walk(i, width_, std::min(longest, height_ - 1 - y));
        if (!regions_[labels_[i + 1]].isSurface) walk(i, 1, std::min(longest, width_ - 1 - x));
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
    std::vector<std::array<Vote, 2>> votes(regions_.size());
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
    std::vector<int> planeParent(regions_.size());
    std::iota(planeParent.begin(), planeParent.end(), 0);
    auto findPlane = [&](int r) {
      while (planeParent[r] != r) r = planeParent[r] = planeParent[planeParent[r]];
      return r;
    };
    auto touch = [&](int a, int b) {
      if (a == b) return;
      const bool aSurface = regions_[a].isSurface, bSurface = regions_[b].isSurface;
      if (aSurface && bSurface &&
          channelDistance(regions_[a].colour.data(), regions_[b].colour.data()) <= kPlaneStep) {
        const int pa = findPlane(a), pb = findPlane(b);
        planeParent[std::max(pa, pb)] = std::min(pa, pb);
      }
      if (aSurface && !bSurface) vote(b, a);
      if (bSurface && !aSurface) vote(a, b);
      const std::pair pair(std::min(a, b), std::max(a, b));
      if (!aSurface && !bSurface && (smallPairs.empty() || smallPairs.back() != pair))
        smallPairs.push_back(pair);
    };
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const int i = y * width_ + x;
        if (x + 1 < width_) touch(labels_[i], labels_[i + 1]);
        if (y + 1 < height_) touch(labels_[i], labels_[i + width_]);
      }
    }
    // Bands of a gradient may be parted by a strip too small to be a surface; a strip whose colour
    // lies near both surfaces beside it joins them into one plane as if they touched.
    for (std::size_t r = 0; r < regions_.size(); ++r) {
      const auto& [first, second] = votes[r];
      const std::uint8_t* strip = regions_[r].colour.data();
      if (!regions_[r].isSurface && first.surface >= 0 && second.surface >= 0 &&
          channelDistance(strip, regions_[first.surface].colour.data()) <= kPlaneStep &&
          channelDistance(strip, regions_[second.surface].colour.data()) <= kPlaneStep) {
        const int pa = findPlane(first.surface), pb = findPlane(second.surface);
        planeParent[std::max(pa, pb)] = std::min(pa, pb);
      }
    }
    // A steep gradient under a line of text: the text cuts the band between two surfaces into
    // pieces too small to be surfaces, yet between the letters the colour still runs from one
    // surface to the other in small steps, where an edge would jump.
    for (auto [a, b] : smoothBridges()) {
      const int pa = findPlane(a), pb = findPlane(b);
      planeParent[std::max(pa, pb)] = std::min(pa, pb);
    }
    planeBoxes_.assign(regions_.size(), kEmptyBox);
    for (int r = 0; r < int(regions_.size()); ++r) {
      if (!regions_[r].isSurface) continue;
      regions_[r].plane = findPlane(r);
      PixelBox& box = planeBoxes_[regions_[r].plane];
      include(box, regions_[r].box.left, regions_[r].box.top);
      include(box, regions_[r].box.right - 1, regions_[r].box.bottom - 1);
    }
    std::vector<bool> isDecided(regions_.size(), false);
    for (std::size_t r = 0; r < regions_.size(); ++r) {
      if (regions_[r].isSurface) continue;
      auto [first, second] = votes[r];
      if (first.count < second.count) std::swap(first, second);
      if (first.surface < 0) continue;
      regions_[r].host = first.surface;
      regions_[r].isSeam = second.surface >= 0 && second.count * 10 >= first.count &&
                           regions_[second.surface].plane != regions_[first.surface].plane &&
                           isThin(regions_[r]);
      isDecided[r] = true;
    }
    std::sort(smallPairs.begin(), smallPairs.end());
    smallPairs.erase(std::unique(smallPairs.begin(), smallPairs.end()), smallPairs.end());
    for (bool changed = true; changed;) {
      changed = false;
      for (auto [a, b] : smallPairs) {
        if (isDecided[a] == isDecided[b]) continue;
        const auto [from, to] = isDecided[a] ? std::pair(a, b) : std::pair(b, a);
        regions_[to].host = regions_[from].host;
        regions_[to].isSeam = regions_[from].isSeam;
        isDecided[to] = true;
        changed = true;
      }
    }
    // An edge blended over two or three pixels splits into a strip on each surface; neighbouring
    // strips on different surfaces are both seam.
    for (auto [a, b] : smallPairs) {
      if (regions_[a].host >= 0 && regions_[b].host >= 0 &&
          regions_[regions_[a].host].plane != regions_[regions_[b].host].plane) {
        regions_[a].isSeam = regions_[a].isSeam || isThin(regions_[a]);
        regions_[b].isSeam = regions_[b].isSeam || isThin(regions_[b]);
      }
    }
  }

  void measureInk() {
    ink_.assign(labels_.size(), 0);
    for (int i = 0; i < int(labels_.size()); ++i) {
      const Region& region = regions_[labels_[i]];
      if (region.isSurface || region.isSeam || region.host < 0) continue;
      ink_[i] = std::uint8_t(channelDistance(pixel(i), regions_[region.host].colour.data()));
    }
  }

  int hostOf(int i) const { return regions_[labels_[i]].host; }
  // The plane that pixel i's ink lies on, or -1 for surface pixels and orphans.
  int planeOf(int i) const {
    const int host = hostOf(i);
    return host < 0 ? -1 : regions_[host].plane;
  }

  // Glyphs: 8-connected runs of ink pixels on one plane.
  // Pale text on a pale bubble (white on lavender) never reaches kInkContrast after compression:
  // on a plane whose strongest ink is weak, ink counts from a share of that strongest ink.
  std::vector<int> inkThresholds() const {
    std::vector<int> strongest(regions_.size(), 0);
    for (int i = 0; i < int(labels_.size()); ++i) {
      if (ink_[i] > 0) strongest[planeOf(i)] = std::max<int>(strongest[planeOf(i)], ink_[i]);
    }
    for (int& ink : strongest)
      ink = std::clamp(ink * kFaintInkPercent / 100, kFaintestInk, kInkContrast);
    return strongest;
  }

  void findGlyphs() {
    glyphOf_.assign(labels_.size(), -1);
    inkThresholds_ = inkThresholds();
    auto isInk = [&](int i) { return ink_[i] > 0 && ink_[i] >= inkThresholds_[planeOf(i)]; };
    std::vector<int> stack;
    for (int start = 0; start < int(labels_.size()); ++start) {
      if (!isInk(start) || glyphOf_[start] >= 0) continue;
      const int id = int(glyphs_.size());
      Glyph glyph;
      glyph.plane = planeOf(start);
      glyphOf_[start] = id;
      stack.push_back(start);
      while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const int x = i % width_, y = i / width_;
        include(glyph.box, x, y);
        ++glyph.pixels;
        if (ink_[i] > glyph.strongestInk) {
          glyph.strongestInk = ink_[i];
          std::copy_n(pixel(i), 3, glyph.colour.begin());
        }
        bool isByEdge = false;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_) continue;
            const int n = ny * width_ + nx;
            const Region& region = regions_[labels_[n]];
            isByEdge =
                isByEdge || region.isSeam || (region.isSurface && region.plane != glyph.plane);
            if (isInk(n) && glyphOf_[n] < 0 && planeOf(n) == glyph.plane) {
              glyphOf_[n] = id;
              stack.push_back(n);
            }
          }
        }
        glyph.edgePixels += isByEdge;
      }
      glyphs_.push_back(glyph);
    }
  }

  bool isInPicture(const PixelBox& box) const {
    return std::any_of(pictures_.begin(), pictures_.end(), [&](const PixelBox& picture) {
      const int x = (box.left + box.right) / 2, y = (box.top + box.bottom) / 2;
      return x >= picture.left && x < picture.right && y >= picture.top && y < picture.bottom;
    });
  }

  int medianHeight(const std::vector<int>& ids) const {
    std::vector<int> heights;
    for (int id : ids) heights.push_back(glyphs_[id].box.height());
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
  }

  PixelBox extent(const std::vector<int>& ids) const {
    PixelBox box = kEmptyBox;
    for (int id : ids) {
      include(box, glyphs_[id].box.left, glyphs_[id].box.top);
      include(box, glyphs_[id].box.right - 1, glyphs_[id].box.bottom - 1);
    }
    return box;
  }

  // A glyph at least half as tall as the image's typical glyph; dots, commas and specks are not.
  bool isLetterSized(int id) const {
    const int height = glyphs_[id].box.height();
    return height >= kMinLetterHeight && height * 2 >= typicalHeight_;
  }

  bool hasTextColour(int id) const { return isLetterSized(id) && !glyphs_[id].isHairline(); }

  // Splits glyphs into runs along one axis wherever a gap wider than `maxGap` separates them.
  std::vector<std::vector<int>> runs(std::vector<int> ids, bool isVertical, int maxGap) const {
    auto low = [&](int id) { return isVertical ? glyphs_[id].box.top : glyphs_[id].box.left; };
    auto high = [&](int id) { return isVertical ? glyphs_[id].box.bottom : glyphs_[id].box.right; };
    std::sort(ids.begin(), ids.end(), [&](int a, int b) { return low(a) < low(b); });
    std::vector<std::vector<int>> result;
    int end = ids.empty() ? 0 : low(ids.front());
    for (int id : ids) {
      if (result.empty() || low(id) - end > maxGap) result.emplace_back();
      result.back().push_back(id);
      end = std::max(end, high(id));
    }
    return result;
  }

  // A row made only of small marks (the dots over a row of i and j) joins the row just below or
  // above it; marks far from any row stay apart and are dropped later.
  void foldRowsOfMarks(std::vector<std::vector<int>>& rows) const {
    for (std::size_t k = 0; rows.size() > 1 && k < rows.size();) {
      if (std::any_of(rows[k].begin(), rows[k].end(), [&](int id) { return isLetterSized(id); })) {
        ++k;
        continue;
      }
      const PixelBox here = extent(rows[k]);
      const int above = k > 0 ? here.top - extent(rows[k - 1]).bottom : INT_MAX;
      const int below = k + 1 < rows.size() ? extent(rows[k + 1]).top - here.bottom : INT_MAX;
      if (std::min(above, below) > typicalHeight_ / 2) {
        ++k;
        continue;
      }
      const std::size_t into = above <= below ? k - 1 : k + 1;
      rows[into].insert(rows[into].end(), rows[k].begin(), rows[k].end());
      rows.erase(rows.begin() + std::ptrdiff_t(k));
      k = 0;
    }
  }

  // Within a row, a wide gap always separates; a narrower one does too where the ink changes
  // colour (a grey time stamp after a message, blue ticks after a time). Only letters with strokes
  // wider than a hairline are compared: small marks and hairlines never reach their text's colour.
  std::vector<std::vector<int>> splitRow(std::vector<int> ids) const {
    const int median = medianHeight(ids);
    std::sort(ids.begin(), ids.end(),
              [&](int a, int b) { return glyphs_[a].box.left < glyphs_[b].box.left; });
    std::vector<std::vector<int>> pieces;
    int end = glyphs_[ids.front()].box.left, last = -1;
    for (int id : ids) {
      const int gap = glyphs_[id].box.left - end;
      const bool isRecoloured =
          last >= 0 && hasTextColour(id) && gap * 5 > median * 2 &&
          channelDistance(glyphs_[id].colour.data(), glyphs_[last].colour.data()) > kNewColour;
      if (pieces.empty() || gap > std::max(2, median * 11 / 10) || isRecoloured)
        pieces.emplace_back();
      pieces.back().push_back(id);
      end = std::max(end, glyphs_[id].box.right);
      if (hasTextColour(id)) last = id;
    }
    return pieces;
  }

  // The height of the tallest letter among some glyphs: the size of the face they are written in.
  int faceHeight(std::span<const int> ids) const {
    int height = 0;
    for (int id : ids) {
      if (hasTextColour(id)) height = std::max(height, glyphs_[id].box.height());
    }
    return height;
  }

  // A time printed inside a bubble after the message is set apart by a wide space and a smaller
  // face: its tallest digit is shorter than the message's capitals and ascenders. It is a line of
  // its own, read apart so that it comes out whole.
  std::vector<std::vector<int>> splitSmallerFace(std::vector<int> ids) const {
    std::sort(ids.begin(), ids.end(),
              [&](int a, int b) { return glyphs_[a].box.left < glyphs_[b].box.left; });
    const int median = medianHeight(ids);
    // gaps[k]: the blank run before glyph k
    std::vector<int> gaps(ids.size(), 0);
    for (std::size_t k = 1, end = glyphs_[ids.front()].box.right; k < ids.size(); ++k) {
      gaps[k] = std::max(0, glyphs_[ids[k]].box.left - int(end));
      end = std::max<std::size_t>(end, glyphs_[ids[k]].box.right);
    }
    const std::span<const int> all(ids);
    for (std::size_t k = 1; k < ids.size(); ++k) {
      if (gaps[k] * 10 < median * kWordGapTenths) continue;
      const int before = faceHeight(all.first(k)), after = faceHeight(all.subspan(k));
      if (after == 0 || after * 100 > before * kSmallerFacePercent) continue;
      // Only a space wider than the line's word spaces sets a face apart: the last words of a
      // message may be small letters only, and paler where a gradient runs under them.
      int widestOther = 0;
      for (std::size_t j = 1; j < gaps.size(); ++j) {
        if (j != k) widestOther = std::max(widestOther, gaps[j]);
      }
      if (gaps[k] * 10 < median * kFaceGapTenths || gaps[k] * 2 < widestOther * 3) continue;
      return {std::vector(all.begin(), all.begin() + std::ptrdiff_t(k)),
              std::vector(all.begin() + std::ptrdiff_t(k), all.end())};
    }
    return {std::move(ids)};
  }

  // Recursive cuts: first into rows at any vertical gap, then each row into pieces, until a piece
  // splits no further.
  void cut(std::vector<int> ids, std::vector<std::vector<int>>& lines) const {
    auto rows = runs(std::move(ids), true, 0);
    foldRowsOfMarks(rows);
    if (rows.size() > 1) {
      for (auto& row : rows) cut(std::move(row), lines);
      return;
    }
    auto pieces = splitRow(std::move(rows.front()));
    if (pieces.size() == 1) pieces = splitSmallerFace(std::move(pieces.front()));
    if (pieces.size() > 1) {
      for (auto& piece : pieces) cut(std::move(piece), lines);
      return;
    }
    lines.push_back(std::move(pieces.front()));
  }

  // The side of the largest square that lies wholly inside a glyph: a stroke's width for a
  // letter, far more for a filled shape.
  int thickness(int id) const {
    const Glyph& glyph = glyphs_[id];
    const int w = glyph.box.width();
    std::vector<int> above(std::size_t(w) + 1, 0), row(std::size_t(w) + 1, 0);
    int largest = 0;
    for (int y = glyph.box.top; y < glyph.box.bottom; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool isOwn = glyphOf_[y * width_ + glyph.box.left + x] == id;
        row[x + 1] = isOwn ? 1 + std::min({above[x], above[x + 1], row[x]}) : 0;
        largest = std::max(largest, row[x + 1]);
      }
      std::swap(above, row);
    }
    return largest;
  }

  // Whether a glyph is a filled shape (a bar, a wedge, a dot) rather than strokes: it is thick for
  // its narrow side, and across it and down it its runs of pixels span on average at least
  // kFilledPercent of its extent. Even a bold letter's strokes are thinner than that.
  bool isFilled(int id) const {
    const Glyph& glyph = glyphs_[id];
    const int narrowSide = std::min(glyph.box.width(), glyph.box.height());
    if (thickness(id) * 100 < narrowSide * kFilledPercent) return false;
    int rowRuns = 0, columnRuns = 0;
    for (int y = glyph.box.top; y < glyph.box.bottom; ++y) {
      for (int x = glyph.box.left; x < glyph.box.right; ++x) {
        const int i = y * width_ + x;
        if (glyphOf_[i] != id) continue;
        rowRuns += x == glyph.box.left || glyphOf_[i - 1] != id;
        columnRuns += y == glyph.box.top || glyphOf_[i - width_] != id;
      }
    }
    return glyph.pixels * 100 >= rowRuns * glyph.box.width() * kFilledPercent &&
           glyph.pixels * 100 >= columnRuns * glyph.box.height() * kFilledPercent;
  }

  // A filled shape at least as thick as a bold stroke.
  bool isBlob(int id) const {
    const PixelBox& box = glyphs_[id].box;
    return std::min(box.width(), box.height()) * 20 >= typicalHeight_ * 7 &&
           (glyphs_[id].isSolid() || isFilled(id));
  }

  // A solid block no more than two and a half times as tall as wide (a battery's charge): it holds
  // a square nearly as wide as itself. A bold letter whose counter has closed up at a small size
  // is as solid, but its strokes are far thinner than the letter is wide.
  bool isSquatBlock(int id) const {
    const PixelBox& box = glyphs_[id].box;
    return glyphs_[id].isSolid() && box.height() * 2 <= box.width() * 5 &&
           thickness(id) * 10 >= std::min(box.width(), box.height()) * 8;
  }

  // Signal bars: three or more blobs side by side on one baseline, each taller than the last.
  bool hasStaircase(std::vector<int> ids) const {
    std::erase_if(ids, [&](int id) { return !isBlob(id); });
    std::sort(ids.begin(), ids.end(),
              [&](int a, int b) { return glyphs_[a].box.left < glyphs_[b].box.left; });
    const int baseline = std::max(1, typicalHeight_ / 8);
    int steps = 1;
    for (std::size_t k = 1; k < ids.size() && steps < 3; ++k) {
      const PixelBox &low = glyphs_[ids[k - 1]].box, &high = glyphs_[ids[k]].box;
      const bool rises =
          high.height() * 10 >= low.height() * 11 && std::abs(high.bottom - low.bottom) <= baseline;
      steps = rises ? steps + 1 : 1;
    }
    return steps >= 3;
  }

  // Icons are drawn, not written: a ring around a symbol (an info or a plus button), squat solid
  // blocks (a battery's charge), signal bars, or nothing but filled shapes (the wedges of a status
  // bar). Letters never enclose another glyph, and their solid strokes (I, l, a hyphen) are thin
  // for their size or, written bold on a small screen, far taller than wide; a bold letter may be
  // nearly filled, but not every letter of a line. Marks alone (dots, specks) are not text either.
  bool looksLikeIcon(const std::vector<int>& ids) const {
    int letters = 0, blobs = 0, squatBlocks = 0;
    for (int id : ids) {
      const PixelBox& outer = glyphs_[id].box;
      for (int other : ids) {
        const PixelBox& inner = glyphs_[other].box;
        // The dot of an i may lie inside letters that a blurred screen ran together; a ring holds
        // a symbol of some size.
        if (other != id && inner.left > outer.left && inner.right < outer.right &&
            inner.top > outer.top && inner.bottom < outer.bottom &&
            inner.height() * 3 >= outer.height())
          return true;
      }
      if (!isLetterSized(id)) continue;
      ++letters;
      if (!isBlob(id)) continue;
      ++blobs;
      squatBlocks += isSquatBlock(id);
    }
    const bool hasBlocks = squatBlocks >= 2 && squatBlocks * 3 >= int(ids.size());
    return letters == 0 || hasBlocks || (letters >= 2 && blobs == letters) || hasStaircase(ids);
  }

  // The share of a glyph's pixels, in percent, that have a colour of their own: neither the
  // surface's, nor the ink's, nor a blend of the two.
  int otherColourPercent(int id) const {
    const Glyph& glyph = glyphs_[id];
    int others = 0;
    for (int y = glyph.box.top; y < glyph.box.bottom; ++y) {
      for (int x = glyph.box.left; x < glyph.box.right; ++x) {
        const int i = y * width_ + x;
        if (glyphOf_[i] != id) continue;
        const std::uint8_t* surface = regions_[hostOf(i)].colour.data();
        std::array<int, 3> ink{}, here{};
        int along = 0, length = 0;
        for (int c = 0; c < 3; ++c) {
          ink[c] = glyph.colour[c] - surface[c];
          here[c] = pixel(i)[c] - surface[c];
          along += ink[c] * here[c];
          length += ink[c] * ink[c];
        }
        const double t = length > 0 ? std::clamp(double(along) / length, 0.0, 1.0) : 0.0;
        int offset = 0;
        for (int c = 0; c < 3; ++c) offset = std::max(offset, std::abs(here[c] - int(t * ink[c])));
        others += offset > kOtherColour;
      }
    }
    return others * 100 / std::max(1, glyph.pixels);
  }

  // The share of a glyph's pixels, in percent, that lie deep inside it: a square of 2 * depth + 1
  // pixels around them is all the glyph's own. Strokes of letters are thinner than that; filled
  // shapes (an emoji, an avatar's disc, the wedges of a status bar) are not.
  int corePercent(int id, int depth) const {
    const Glyph& glyph = glyphs_[id];
    const int w = glyph.box.width(), h = glyph.box.height();
    // Summed area of the glyph's pixels, one row and column of zeros in front.
    std::vector<int> sums(std::size_t(w + 1) * (h + 1), 0);
    auto sum = [&](int x, int y) -> int& { return sums[std::size_t(y) * (w + 1) + x]; };
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool isOwn = glyphOf_[(glyph.box.top + y) * width_ + glyph.box.left + x] == id;
        sum(x + 1, y + 1) = int(isOwn) + sum(x, y + 1) + sum(x + 1, y) - sum(x, y);
      }
    }
    const int side = 2 * depth + 1;
    int core = 0;
    for (int y = 0; y + side <= h; ++y) {
      for (int x = 0; x + side <= w; ++x)
        core += sum(x + side, y + side) - sum(x, y + side) - sum(x + side, y) + sum(x, y) ==
                side * side;
    }
    return core * 100 / std::max(1, glyph.pixels);
  }

  // Pictures among the glyphs: an emoji, an avatar's disc, a small photo, a filled icon, all of
  // them compact. Letters are small, or drawn with thin strokes, in one colour.
  bool isPicture(int id) const {
    const Glyph& glyph = glyphs_[id];
    const int narrowSide = std::min(glyph.box.width(), glyph.box.height());
    const int wideSide = std::max(glyph.box.width(), glyph.box.height());
    if (narrowSide * 10 < typicalHeight_ * 8 || wideSide > 2 * narrowSide) return false;
    return corePercent(id, std::max(1, typicalHeight_ * 3 / 10)) >= 5 ||
           otherColourPercent(id) >= 20;
  }

  // A few marks more than twice as tall as the screen's text: the pale strokes of a drawing (an
  // avatar's picture) rather than a word; a title that large has more letters.
  bool isLoneDrawing(const std::vector<int>& ids, int medianGlyphHeight) const {
    return ids.size() <= kMostDrawingMarks && medianGlyphHeight > 2 * typicalHeight_;
  }

  // Photos: wide stretches with no surface in them. Text always lies on one, so in a cell of two
  // lines' height around text most pixels are surface; in a photo few are. Rows of text in a
  // busy face may fill a cell or two, never an area several cells across and down.
  void findPhotos() {
    const int cell = std::max(4, 2 * typicalHeight_);
    const int columns = (width_ + cell - 1) / cell, rows = (height_ + cell - 1) / cell;
    std::vector<int> busy(std::size_t(columns) * rows, 0);
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x)
        busy[std::size_t(y / cell) * columns + x / cell] +=
            !regions_[labels_[y * width_ + x]].isSurface;
    }
    for (int& count : busy) count = count * 100 >= cell * cell * kBusyPercent ? 1 : 0;
    std::vector<int> stack;
    for (int start = 0; start < int(busy.size()); ++start) {
      if (busy[start] != 1) continue;
      PixelBox area = kEmptyBox;
      int cells = 0;
      busy[start] = 2;
      stack.push_back(start);
      while (!stack.empty()) {
        const int c = stack.back();
        stack.pop_back();
        const int cx = c % columns, cy = c / columns;
        include(area, cx, cy);
        ++cells;
        for (auto [nx, ny] : {std::pair(cx - 1, cy), {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}}) {
          if (nx < 0 || ny < 0 || nx >= columns || ny >= rows) continue;
          if (busy[std::size_t(ny) * columns + nx] == 1) {
            busy[std::size_t(ny) * columns + nx] = 2;
            stack.push_back(ny * columns + nx);
          }
        }
      }
      if (area.width() >= kPhotoCells && area.height() >= kPhotoCells &&
          cells * 2 >= area.width() * area.height())
        pictures_.push_back({area.left * cell, area.top * cell, std::min(width_, area.right * cell),
                             std::min(height_, area.bottom * cell)});
    }
  }

  // An avatar: one or two capitals centred on a small round or square surface of their own.
  bool looksLikeAvatar(const std::vector<int>& ids) const {
    const int plane = glyphs_[ids.front()].plane;
    if (plane < 0) return false;
    const PixelBox& disc = planeBoxes_[plane];
    const PixelBox text = extent(ids);
    const bool isCompact = disc.width() * 100 <= disc.height() * 118 &&
                           disc.height() * 100 <= disc.width() * 118 &&
                           disc.height() <= kMaxGlyphSize * typicalHeight_;
    const bool isCentred =
        std::abs(text.left + text.right - disc.left - disc.right) * 100 <= disc.width() * 24 &&
        std::abs(text.top + text.bottom - disc.top - disc.bottom) * 100 <= disc.height() * 24;
    if (!isCompact || !isCentred || ids.size() > 2) return false;
    const int height = glyphs_[ids.front()].box.height();
    return std::all_of(ids.begin(), ids.end(), [&](int id) {
      const int h = glyphs_[id].box.height();
      return isLetterSized(id) && std::abs(h - height) * 10 <= height && h * 4 >= disc.height();
    });
  }

  // One glyph no wider than two letters can only be read as one or two characters, which alone
  // are mostly a drawing (a back chevron, a key of a keyboard, the double tick of a receipt).
  static bool isLoneMark(const std::vector<int>& ids, const PixelBox& box) {
    return ids.size() == 1 && box.width() <= 2 * box.height();
  }

  // Most glyphs of a line of text are at least its x-height, near half the line's height; a piece
  // of a photo, a waveform or a wallpaper pattern is mostly specks, far smaller than its extent.
  static bool isSpeckled(const PixelBox& box, int medianGlyphHeight) {
    return medianGlyphHeight * kSpeckledLine < box.height();
  }

  std::vector<WordGap> wordGaps(std::vector<int> ids, const PixelBox& box, int height) const {
    std::sort(ids.begin(), ids.end(),
              [&](int a, int b) { return glyphs_[a].box.left < glyphs_[b].box.left; });
    std::vector<WordGap> gaps;
    int end = box.left;
    for (int id : ids) {
      const int gap = glyphs_[id].box.left - end;
      if (gap > 0 && gap * 10 >= height * kWordGapTenths) gaps.push_back({end - box.left, gap});
      end = std::max(end, glyphs_[id].box.right);
    }
    return gaps;
  }

  // A gap between glyphs may hold marks too small to be glyphs (the dots of a small colon): no
  // space lies there, only in the blank runs beside them that are still wide enough.
  static std::vector<WordGap> withoutMarks(const TextBlock& block) {
    const int width = block.box.width(), height = block.box.height();
    auto isBlank = [&](int x) {
      for (int y = 0; y < height; ++y) {
        if (block.ink[std::size_t(y) * width + x] <= kMarkLevel) return false;
      }
      return true;
    };
    std::vector<WordGap> gaps;
    for (const WordGap& gap : block.wordGaps) {
      for (int x = gap.x, run = 0; x <= gap.x + gap.width; ++x) {
        if (x < gap.x + gap.width && isBlank(x)) {
          ++run;
          continue;
        }
        if (run * 10 >= block.glyphHeight * kWordGapTenths) gaps.push_back({x - run, run});
        run = 0;
      }
    }
    return gaps;
  }

  std::vector<TextBlock> buildBlocks() {
    std::vector<int> candidates;
    for (int id = 0; id < int(glyphs_.size()); ++id) {
      if (glyphs_[id].pixels >= kMinGlyphPixels && !glyphs_[id].isAtEdge())
        candidates.push_back(id);
    }
    if (candidates.empty()) return {};
    typicalHeight_ = medianHeight(candidates);
    // Pictures are left out with every glyph inside them (the pale parts of an emoji).
    for (int id : candidates) {
      if (isPicture(id)) pictures_.push_back(glyphs_[id].box);
    }
    findPhotos();
    std::erase_if(candidates, [&](int id) { return isInPicture(glyphs_[id].box); });
    if (candidates.empty()) return {};
    // Anything far taller or wider than a letter is a frame or a drawing (an input field's
    // outline, a divider), never text; so is an upright bar taller than any letter (the rule
    // beside a quoted reply), which would join the lines beside it into one.
    const int largest = kMaxGlyphSize * typicalHeight_;
    std::vector<std::vector<int>> byPlane(regions_.size());
    for (int id : candidates) {
      const PixelBox& box = glyphs_[id].box;
      const bool isRule =
          box.width() * 4 <= box.height() && box.height() * 10 >= typicalHeight_ * kRuleTenths;
      // Text keeps a margin from the screen's sides; what touches them is a frame's edge.
      const bool isAtSide = box.left == 0 || box.right == width_;
      if (std::max(box.width(), box.height()) <= largest && !isRule && !isAtSide)
        byPlane[glyphs_[id].plane].push_back(id);
    }
    std::vector<std::vector<int>> lines;
    for (auto& ids : byPlane) {
      if (!ids.empty()) cut(std::move(ids), lines);
    }

    std::vector<TextBlock> blocks;
    std::vector<int> blockOf(glyphs_.size(), -1);
    for (const auto& ids : lines) {
      const PixelBox box = extent(ids);
      const int height = medianHeight(ids);
      if (looksLikeIcon(ids) || looksLikeAvatar(ids) || isLoneMark(ids, box) ||
          isSpeckled(box, height) || isLoneDrawing(ids, height))
        continue;
      for (int id : ids) blockOf[id] = int(blocks.size());
      blocks.push_back({box, {}, height, wordGaps(ids, box, height)});
      blockPlanes_.push_back(glyphs_[ids.front()].plane);
    }
    for (int b = 0; b < int(blocks.size()); ++b) {
      paint(blocks[b], b, blockOf);
      blocks[b].wordGaps = withoutMarks(blocks[b]);
    }

    std::vector<int> order(blocks.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
      return std::pair(blocks[a].box.top, blocks[a].box.left) <
             std::pair(blocks[b].box.top, blocks[b].box.left);
    });
    std::vector<TextBlock> sorted;
    for (int b : order) sorted.push_back(std::move(blocks[b]));
    return sorted;
  }

  // Dark ink on white paper, stretched so the block's strongest ink is black, and small text more
  // than that. The faint edge pixels around the glyphs are kept (they carry the anti-aliasing);
  // other blocks' glyphs are blanked.
  void paint(TextBlock& block, int index, const std::vector<int>& blockOf) const {
    const PixelBox& box = block.box;
    const int plane = blockPlanes_[index];
    int strongest = inkThresholds_[plane];
    for (int y = box.top; y < box.bottom; ++y) {
      for (int x = box.left; x < box.right; ++x) {
        const int i = y * width_ + x;
        if (glyphOf_[i] >= 0 && blockOf[glyphOf_[i]] == index)
          strongest = std::max<int>(strongest, ink_[i]);
      }
    }
    block.ink.assign(std::size_t(box.width()) * box.height(), 255);
    const int darkening = box.height() <= kSmallLineHeight ? kSmallLineDarkening : 1;
    const bool isNearPicture =
        std::any_of(pictures_.begin(), pictures_.end(), [&](const PixelBox& picture) {
          return picture.left < box.right && box.left < picture.right && picture.top < box.bottom &&
                 box.top < picture.bottom;
        });
    for (int y = box.top; y < box.bottom; ++y) {
      for (int x = box.left; x < box.right; ++x) {
        const int i = y * width_ + x;
        // Specks and marks that belong to no block stay: a small colon or comma is one of them.
        const bool isOtherGlyph =
            glyphOf_[i] >= 0 && blockOf[glyphOf_[i]] >= 0 && blockOf[glyphOf_[i]] != index;
        if (isOtherGlyph || planeOf(i) != plane || ink_[i] == 0 ||
            (isNearPicture && isInPicture({x, y, x + 1, y + 1})))
          continue;
        const int level = std::min(255, ink_[i] * 255 * darkening / strongest);
        block.ink[std::size_t(y - box.top) * box.width() + (x - box.left)] =
            std::uint8_t(255 - level);
      }
    }
  }

  SurfaceTolerance tolerance_;
  const RgbImage& image_;
  int width_;
  int height_;
  std::vector<int> labels_;  // region of each pixel
  std::vector<int> stack_;
  std::vector<Region> regions_;
  std::vector<std::uint8_t> ink_;  // each pixel's distance from its surface's colour
  std::vector<int> glyphOf_;
  std::vector<Glyph> glyphs_;
  std::vector<int> blockPlanes_;
  std::vector<int> inkThresholds_;    // by plane
  std::vector<PixelBox> planeBoxes_;  // each plane's extent, by plane
  std::vector<PixelBox> pictures_;
  int typicalHeight_ = 0;  // median glyph height of the whole image
};

}  // namespace

namespace {
bool isAnalysable(const RgbImage& image) {
  const std::int64_t pixels = std::int64_t(std::max(0, image.width)) * std::max(0, image.height);
  return pixels <= kMaxTextBlockPixels && image.pixels.size() >= std::size_t(pixels) * 3;
}
}  // namespace

std::vector<TextBlock> findTextBlocks(const RgbImage& image) {
  if (!isAnalysable(image)) return {};
  return BlockFinder(image).run();
}

std::vector<Surface> findSurfaces(const RgbImage& image, SurfaceTolerance tolerance) {
  if (!isAnalysable(image)) return {};
  return BlockFinder(image, tolerance).surfaces();
}

}  // namespace lumeno::screenshot
