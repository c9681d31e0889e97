#include "screenshot/chat_bubbles.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "screenshot/surfaces.h"

namespace lumeno::screenshot {
namespace {

using Colour = std::array<std::uint8_t, 3>;

// Sizes are shares (percent) of the screen's width, so that they hold from 1x to 3x.
// A bubble keeps at least this margin from both sides of the screen; bars touch them.
constexpr int kMarginPercent = 1;
// Even a bubble of one short word is this wide, and this tall.
constexpr int kNarrowestPercent = 8;
constexpr int kLowestPercent = 3;
// Below this width a surface nearly as tall as wide, or taller, is a key, an avatar, a button or
// a bubble of one short word: it is a bubble only when it wears the colour of the page's other
// bubbles.
constexpr int kSquarePercent = 20;
constexpr int kSquareAspectPercent = 80;
// At least this share (percent) of a bubble's box is its own colour or what lies inside it (a
// quote): rounded corners and the text on it take the rest, up to half of a bubble of one short
// word in a large face. A frame around a photo, or the background between bubbles, has far less.
constexpr int kFilledPercent = 45;
// ... of which its own colour fills at least this share (percent): a frame's line fills less.
constexpr int kOwnPercent = 10;
// An avatar stands at most this far (percent of the screen's width) beside its bubble.
constexpr int kAvatarGapPercent = 4;
// A surface of the page's own colour (within compression noise) that fills less than this share
// (percent) of its box is the inside of a frame around a picture (a photo with its file name): the
// picture fills the rest. A bubble wears a colour of its own.
constexpr int kPageNoise = 4;
constexpr int kFramedPercent = 35;
// A bubble whose margins differ by more than this leans on the side of the smaller one.
constexpr int kLeanPercent = 10;
// A surface that leans on neither side is a bubble only when it is at least this wide: a narrower
// one is a date divider or a notice.
constexpr int kWidestPercent = 60;
// A surface taller than this share of the screen is a panel of many messages, not a bubble.
constexpr int kTallestPercent = 40;
// A bubble that leans on neither side has his or her colour when it lies this close to it.
constexpr int kSameColour = 24;
// Bubbles whose left (right) edges lie this close to the leftmost left (rightmost right) edge of
// the page's bubbles stand in her (his) column: a tail at a bubble's corner widens it a little.
constexpr int kAlignedPercent = 3;
// A bubble whose right edge lies this close (percent of the screen's width) to the screen's right
// side stands against it.
constexpr int kAgainstSidePercent = 4;

// A pixel this far from its bubble's colour is ink (text, an icon), or the page beyond a corner.
constexpr int kInkContrast = 48;
// Of a row's ink, the pixels at least this share (percent) as far from the bubble's colour as the
// farthest are its strongest.
constexpr int kStrongInkPercent = 75;
// Ink is read this far (percent of the screen's width, at most a quarter of the bubble's height)
// inside a bubble's sides, clear of its rounded corners.
constexpr int kCornerPercent = 4;

// The small letters of the smallest text a chat shows (a time) are about this tall (percent of the
// screen's width).
constexpr int kTextRowsPercent = 1;

// A quote without a surface of its own is marked by a bar of ink down its left: in the left
// quarter of the bubble, at least this tall (percent of the screen's width: taller than letters)
// and at most this wide.
constexpr int kQuoteBarTallestPercent = 6;
constexpr int kQuoteBarWidestPercent = 1;
// A bar running down at least this share (percent) of its bubble is the bubble's border.
constexpr int kBorderRunPercent = 70;

// A pale bubble on white lies a dozen steps from it; compression noise on a flat colour within 4.
constexpr SurfaceTolerance kBubbleTolerance{.step = 4, .spread = 8};
// A white bubble on a page half as far from white is told apart only this finely.
constexpr SurfaceTolerance kPaleBubbleTolerance{.step = 3, .spread = 4};

int colourDistance(const Colour& a, const Colour& b) {
  return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

bool contains(const PixelBox& outer, const PixelBox& inner) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

PixelBox enclosing(const PixelBox& a, const PixelBox& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// A surface, or the surfaces of one plane together (the bands of a gradient bubble).
struct Candidate {
  PixelBox box;
  Colour colour;
  std::int64_t area = 0;
  int plane = -1;
  bool isWholePlane = false;
};

enum class Shape { none, bubble, small };

// `enclosed` is the area of the other surfaces inside the candidate (a quoted reply), which fill
// it as much as its own colour does.
Shape shapeOf(const Candidate& candidate, std::int64_t enclosed, int screenWidth,
              int screenHeight) {
  const PixelBox& box = candidate.box;
  const int margin = std::max(1, screenWidth * kMarginPercent / 100);
  const int width = box.width(), height = box.height();
  if (box.left < margin || box.right > screenWidth - margin) return Shape::none;
  if (width * 100 < screenWidth * kNarrowestPercent || height * 100 < screenWidth * kLowestPercent)
    return Shape::none;
  if (height * 100 > screenHeight * kTallestPercent) return Shape::none;
  const int lean = (screenWidth - box.right) - box.left;
  if (std::abs(lean) * 100 <= screenWidth * kLeanPercent &&
      width * 100 < screenWidth * kWidestPercent)
    return Shape::none;
  const std::int64_t boxArea = std::int64_t(width) * height;
  if ((candidate.area + enclosed) * 100 < boxArea * kFilledPercent ||
      candidate.area * 100 < boxArea * kOwnPercent)
    return Shape::none;
  const bool isSquare =
      width * 100 < screenWidth * kSquarePercent && height * 100 >= width * kSquareAspectPercent;
  return isSquare ? Shape::small : Shape::bubble;
}

bool isPictureFrame(const Candidate& candidate, const Colour& pageColour) {
  return colourDistance(candidate.colour, pageColour) <= kPageNoise &&
         candidate.area * 100 <
             std::int64_t(candidate.box.width()) * candidate.box.height() * kFramedPercent;
}

std::vector<Candidate> candidates(const std::vector<Surface>& surfaces) {
  std::vector<Candidate> found;
  std::map<int, Candidate> planes;
  std::map<int, int> surfacesOfPlane;
  std::map<int, int> largestArea;
  std::map<int, PixelBox> largestOfPlane;
  for (const Surface& surface : surfaces) {
    found.push_back({surface.box, surface.colour, surface.area, surface.plane, false});
    auto [it, isNew] = planes.try_emplace(surface.plane, found.back());
    auto [largest, isFirst] = largestArea.try_emplace(surface.plane, surface.area);
    // A plane wears the colour of its largest surface.
    if (isFirst || surface.area > largest->second) {
      largest->second = surface.area;
      largestOfPlane[surface.plane] = surface.box;
      it->second.colour = surface.colour;
    }
    if (!isNew) {
      it->second.box = enclosing(it->second.box, surface.box);
      it->second.area += surface.area;
    }
    ++surfacesOfPlane[surface.plane];
  }
  for (auto& [plane, candidate] : planes) {
    // A plane whose largest surface spans it already is that surface: what else lies on it (a
    // quoted reply shaded a little darker than its bubble) lies inside it.
    if (surfacesOfPlane[plane] < 2 || candidate.box == largestOfPlane[plane]) continue;
    candidate.isWholePlane = true;
    found.push_back(candidate);
  }
  return found;
}

std::optional<Colour> meanColour(const std::vector<ChatBubble>& bubbles, BubbleSide side,
                                 const std::vector<bool>& isSure) {
  std::array<int, 3> sum{};
  int count = 0;
  for (std::size_t b = 0; b < bubbles.size(); ++b) {
    if (!isSure[b] || bubbles[b].side != side) continue;
    for (int c = 0; c < 3; ++c) sum[c] += bubbles[b].colour[c];
    ++count;
  }
  if (count == 0) return std::nullopt;
  return Colour{std::uint8_t(sum[0] / count), std::uint8_t(sum[1] / count),
                std::uint8_t(sum[2] / count)};
}

// The edge of a column: the least of `edges` that another lies near (within `tolerance`), since a
// column is made of several bubbles, and a lone surface further out (an input field reaching
// further left than her bubbles beside their avatars) stands in none. Near one of its own colour
// first: a side's bubbles share a colour, where an input field and a patch of wallpaper that lie
// together do not. The least of all when no two lie together.
int columnEdge(std::vector<std::pair<int, Colour>> edges, int tolerance) {
  std::ranges::sort(edges, {}, [](const auto& edge) { return edge.first; });
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    for (std::size_t j = i + 1; j < edges.size() && edges[j].first - edges[i].first <= tolerance;
         ++j) {
      if (colourDistance(edges[i].second, edges[j].second) <= kSameColour) return edges[i].first;
    }
  }
  for (std::size_t i = 0; i + 1 < edges.size(); ++i)
    if (edges[i + 1].first - edges[i].first <= tolerance) return edges[i].first;
  return edges.front().first;
}

}  // namespace

// A bubble that stands in one column only (her bubbles share their left edge, his their right) is
// of that side, even when it is long enough to lean on the other (a group chat's bubbles all stand
// in hers beside the avatars). One in neither column takes the side of the column nearer to it;
// when it lies about as near both, or stands in both (nearly full width), it is as wide as the
// page's bubbles get: it takes the side whose colour it wears.
void decideBubbleSides(std::vector<ChatBubble>& bubbles, int screenWidth) {
  if (bubbles.empty()) return;
  const int tolerance = std::max(1, screenWidth * kAlignedPercent / 100);
  std::vector<std::pair<int, Colour>> lefts, rights;
  for (const ChatBubble& bubble : bubbles) {
    lefts.emplace_back(bubble.box.left, bubble.colour);
    rights.emplace_back(-bubble.box.right, bubble.colour);
  }
  const int leftmost = columnEdge(lefts, tolerance);
  // His bubbles stand against the screen's right side, where the input field leaves room for its
  // send button: a bubble there stands in his column even when it is his only one.
  const int furthestRight = -std::ranges::min_element(rights)->first;
  const int rightmost = (screenWidth - furthestRight) * 100 <= screenWidth * kAgainstSidePercent
                            ? furthestRight
                            : -columnEdge(rights, tolerance);
  std::vector<bool> isSure(bubbles.size());
  for (std::size_t b = 0; b < bubbles.size(); ++b) {
    const PixelBox& box = bubbles[b].box;
    const bool isInHers = box.left - leftmost <= tolerance;
    const bool isInHis = rightmost - box.right <= tolerance;
    const int lean = (screenWidth - box.right) - box.left;
    // In neither column, it leans towards the nearer column's edge: her column may start right
    // of the screen's edge, beside avatars, while something lower (an input field) reaches further
    // left.
    const int fromHers = box.left - leftmost, fromHis = rightmost - box.right;
    if (isInHers != isInHis) {
      bubbles[b].side = isInHers ? BubbleSide::left : BubbleSide::right;
      isSure[b] = true;
    } else if (!isInHers) {
      bubbles[b].side = fromHers <= fromHis ? BubbleSide::left : BubbleSide::right;
      isSure[b] = std::abs(fromHers - fromHis) * 100 > screenWidth * kLeanPercent;
    } else {
      bubbles[b].side = lean >= 0 ? BubbleSide::left : BubbleSide::right;
    }
  }
  const auto hers = meanColour(bubbles, BubbleSide::left, isSure);
  const auto his = meanColour(bubbles, BubbleSide::right, isSure);
  for (std::size_t b = 0; b < bubbles.size(); ++b) {
    if (isSure[b]) continue;
    const Colour& colour = bubbles[b].colour;
    // Both sides in one colour (some apps, many group chats): a bubble in neither column keeps
    // the side of the nearer column.
    const bool isOneColour = hers && his && colourDistance(*hers, *his) <= kSameColour;
    if (isOneColour) continue;
    if (hers && his) {
      bubbles[b].side = colourDistance(colour, *hers) <= colourDistance(colour, *his)
                            ? BubbleSide::left
                            : BubbleSide::right;
    } else if (hers) {
      bubbles[b].side =
          colourDistance(colour, *hers) <= kSameColour ? BubbleSide::left : BubbleSide::right;
    } else if (his) {
      bubbles[b].side =
          colourDistance(colour, *his) <= kSameColour ? BubbleSide::right : BubbleSide::left;
    }
  }
}

namespace {

// A bubble being found: what it is made of, and whether it is small (see kSquarePercent).
struct Found {
  PixelBox box;
  Colour colour;
  bool isSmall = false;
  std::vector<int> ownPlanes;         // of the whole planes it is made of
  std::vector<PixelBox> ownSurfaces;  // of the single surfaces it is made of
};

// Only a row's strongest ink is counted: the edges of letters blend into the bubble's colour.
std::vector<InkRow> inkRows(const RgbImage& image, const PixelBox& box, const Colour& colour) {
  const int inset = std::min(image.width * kCornerPercent / 100, box.height() / 4);
  std::vector<InkRow> rows(std::size_t(box.height()));
  std::vector<int> distances(std::size_t(std::max(0, box.width())));
  for (int y = box.top; y < box.bottom; ++y) {
    const std::uint8_t* line = &image.pixels[(std::size_t(y) * image.width) * 3];
    int strongest = 0;
    for (int x = box.left + inset; x < box.right - inset; ++x) {
      const Colour rgb{line[x * 3], line[x * 3 + 1], line[x * 3 + 2]};
      distances[std::size_t(x - box.left)] = colourDistance(rgb, colour);
      strongest = std::max(strongest, distances[std::size_t(x - box.left)]);
    }
    if (strongest < kInkContrast) continue;
    std::array<int, 3> sum{};
    InkRow& row = rows[std::size_t(y - box.top)];
    for (int x = box.left + inset; x < box.right - inset; ++x) {
      if (distances[std::size_t(x - box.left)] * 100 < strongest * kStrongInkPercent) continue;
      for (int c = 0; c < 3; ++c) sum[c] += line[x * 3 + c];
      ++row.pixels;
    }
    for (int c = 0; c < 3; ++c) row.colour[c] = std::uint8_t(sum[c] / row.pixels);
  }
  return rows;
}

// A bubble holds text: rows of ink at least as many as a line's small letters are tall. Patches
// of a patterned or photo wallpaper (a blob's rings, a doodle's gaps) hold none, nor do shapes of a
// bubble's colour that carry no message.
bool holdsText(const std::vector<InkRow>& ink, int screenWidth) {
  const auto rows = std::ranges::count_if(ink, [](const InkRow& row) { return row.pixels > 0; });
  return rows * 100 >= std::max(1, screenWidth * kTextRowsPercent);
}

// A bubble's border runs along its top and its foot too, in the colour it has down the side, and
// thin, with the page beyond it: a quote's bar stops inside the bubble. Told at the middle of the
// top and foot edges, a few pixels either side of the box (the border may lie just outside the
// bubble's own colour), closely in the bar's colour (the blend at a bubble's edge may come near
// it); a page in the bar's colour is no border.
bool runsAlongTopOrFoot(const RgbImage& image, const PixelBox& box, const Colour& barColour) {
  const int x = (box.left + box.right) / 2;
  const auto isBar = [&](int y) {
    if (y < 0 || y >= image.height) return false;
    const std::uint8_t* pixel = &image.pixels[(std::size_t(y) * image.width + x) * 3];
    return colourDistance({pixel[0], pixel[1], pixel[2]}, barColour) <= kSameColour / 2;
  };
  for (const int y : {box.top - 3, box.top - 2, box.top - 1, box.top, box.top + 1})
    if (isBar(y) && !isBar(y - 3)) return true;
  for (const int y : {box.bottom - 2, box.bottom - 1, box.bottom, box.bottom + 1, box.bottom + 2})
    if (isBar(y) && !isBar(y + 3)) return true;
  return false;
}

// The quote marked by a bar: from the bar to the bubble's right side, over the bar's rows.
std::optional<PixelBox> barredQuote(const RgbImage& image, const PixelBox& box,
                                    const Colour& colour) {
  const auto isInk = [&](int x, int y) {
    const std::uint8_t* pixel = &image.pixels[(std::size_t(y) * image.width + x) * 3];
    return colourDistance({pixel[0], pixel[1], pixel[2]}, colour) >= kInkContrast;
  };
  const auto isOwn = [&](int x, int y) {
    if (x < 0) return false;
    const std::uint8_t* pixel = &image.pixels[(std::size_t(y) * image.width + x) * 3];
    return colourDistance({pixel[0], pixel[1], pixel[2]}, colour) <= kSameColour;
  };
  const auto pixelAt = [&](int x, int y) {
    const std::uint8_t* pixel = &image.pixels[(std::size_t(y) * image.width + x) * 3];
    return Colour{pixel[0], pixel[1], pixel[2]};
  };
  const int tallest = image.width * kQuoteBarTallestPercent / 100;
  const int widest = std::max(1, image.width * kQuoteBarWidestPercent / 100);
  for (int x = box.left + 2; x < box.left + box.width() / 4 && x + widest < box.right; ++x) {
    for (int y = box.top, run = 0; y < box.bottom; ++y) {
      if (isInk(x, y)) {
        ++run;
        continue;
      }
      // A bar stands inside the bubble, clear of its top, and thin: on both sides of it, the rows
      // it spans are mostly the bubble's own colour. A bubble's border down its left side has the
      // page, not the bubble, on its left, and runs down most of the bubble, which a quote leaves
      // room for the message under it.
      if (run >= tallest && y - run > box.top) {
        int inkBeside = 0, ownLeft = 0;
        for (int row = y - run; row < y; ++row) {
          inkBeside += (isInk(x - 1, row) ? 1 : 0) + (isInk(x + widest, row) ? 1 : 0);
          ownLeft += isOwn(x - 2, row) ? 1 : 0;
        }
        const bool isBorder = ownLeft * 2 <= run || run * 100 >= box.height() * kBorderRunPercent ||
                              runsAlongTopOrFoot(image, box, pixelAt(x, y - run / 2));
        if (inkBeside * 4 < run && !isBorder) return PixelBox{x, y - run, box.right, y};
      }
      run = 0;
    }
  }
  return std::nullopt;
}

bool isOwnSurface(const Found& bubble, const Surface& surface) {
  return std::ranges::find(bubble.ownPlanes, surface.plane) != bubble.ownPlanes.end() ||
         std::ranges::find(bubble.ownSurfaces, surface.box) != bubble.ownSurfaces.end();
}

// Side by side on the same rows, touching, in nearly one colour: the bands of one gradient.
bool areBands(const PixelBox& one, Colour oneColour, const PixelBox& other, Colour otherColour,
              int screenWidth) {
  const int tolerance = std::max(2, screenWidth / 100);
  return std::abs(one.top - other.top) <= tolerance &&
         std::abs(one.bottom - other.bottom) <= tolerance && one.left <= other.right + 1 &&
         other.left <= one.right + 1 && colourDistance(oneColour, otherColour) <= kSameColour;
}

// A gradient running across a bubble cuts it into bands, of which a narrow one covered with text
// is no bubble by its own shape: bubbles absorb the bands beside them, found or not.
void mergeBands(std::vector<Found>& found, const std::vector<Surface>& surfaces, int screenWidth) {
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t a = 0; a < found.size() && !merged; ++a) {
      for (std::size_t b = a + 1; b < found.size() && !merged; ++b) {
        if (!areBands(found[a].box, found[a].colour, found[b].box, found[b].colour, screenWidth))
          continue;
        found[a].box = enclosing(found[a].box, found[b].box);
        found[a].isSmall = found[a].isSmall && found[b].isSmall;
        found[a].ownPlanes.insert(found[a].ownPlanes.end(), found[b].ownPlanes.begin(),
                                  found[b].ownPlanes.end());
        found[a].ownSurfaces.insert(found[a].ownSurfaces.end(), found[b].ownSurfaces.begin(),
                                    found[b].ownSurfaces.end());
        found.erase(found.begin() + std::ptrdiff_t(b));
        merged = true;
      }
    }
  }
  for (Found& bubble : found) {
    for (bool grew = true; grew;) {
      grew = false;
      for (const Surface& surface : surfaces) {
        if (isOwnSurface(bubble, surface) || contains(bubble.box, surface.box) ||
            !areBands(bubble.box, bubble.colour, surface.box, surface.colour, screenWidth))
          continue;
        bubble.box = enclosing(bubble.box, surface.box);
        bubble.ownSurfaces.push_back(surface.box);
        grew = true;
      }
    }
  }
}

// Keys of a keyboard stand in rows of like keys; a bubble stands alone on its rows.
bool standsAlone(const Found& bubble, const std::vector<Surface>& surfaces, int screenWidth) {
  const int tolerance = std::max(2, screenWidth / 100);
  return std::none_of(surfaces.begin(), surfaces.end(), [&](const Surface& surface) {
    const bool isBeside =
        surface.box.right <= bubble.box.left || surface.box.left >= bubble.box.right;
    return isBeside && std::abs(surface.box.top - bubble.box.top) <= tolerance &&
           std::abs(surface.box.bottom - bubble.box.bottom) <= tolerance &&
           colourDistance(surface.colour, bubble.colour) <= kSameColour;
  });
}

// A small bubble wears the colour of a bubble that is not small.
bool wearsBubbleColour(const Found& small, const std::vector<Found>& found) {
  return std::any_of(found.begin(), found.end(), [&](const Found& other) {
    return !other.isSmall && colourDistance(other.colour, small.colour) <= kSameColour;
  });
}

// Messages stand in one column, one bubble to a row. In a group chat each of her bubbles has its
// sender's avatar beside it, level with its foot or its top: a surface beside a wider bubble, on
// its rows, is that avatar (or a flat patch of its picture), whatever its colour; a one-word
// bubble stands on rows of its own.
bool isAvatarBeside(const Found& small, const std::vector<Found>& found, int screenWidth) {
  const int tolerance = std::max(2, screenWidth / 100);
  const int nearest = screenWidth * kAvatarGapPercent / 100;
  return std::any_of(found.begin(), found.end(), [&](const Found& other) {
    if (&other == &small || other.box.width() <= small.box.width()) return false;
    const bool isOnItsRows = small.box.top >= other.box.top - tolerance &&
                             small.box.bottom <= other.box.bottom + tolerance;
    // A bubble's tail may reach under the avatar by a pixel or two.
    const int gap = std::max(other.box.left - small.box.right, small.box.left - other.box.right);
    return isOnItsRows && gap >= -tolerance && gap <= nearest;
  });
}

// Wallpaper in nearly a bubble's colour (a doodle's bits, a blurred photo's patches) may touch a
// bubble and join its surface. A bubble is a rounded rectangle whose straight sides run down most
// of its rows: each side is taken where at least this share (percent) of its rows begin (end).
// Rows reaching further out are wallpaper, rows beginning further in pass its rounded corners or
// a tail.
constexpr int kSideRowsPercent = 30;

// The box of a bubble's body. A pixel is the bubble's own when it lies nearer its colour than the
// page's: the far end of a gradient bubble does, the page between the bubble and a wallpaper
// touching it does not. A box without rows of its own colour is kept as it is.
PixelBox bodyOf(const RgbImage& image, const PixelBox& box, const Colour& colour,
                const Colour& pageColour) {
  std::vector<int> lefts, rights;
  for (int y = box.top; y < box.bottom; ++y) {
    const std::uint8_t* line = &image.pixels[(std::size_t(y) * image.width) * 3];
    const auto isOwn = [&](int x) {
      const Colour rgb{line[x * 3], line[x * 3 + 1], line[x * 3 + 2]};
      return colourDistance(rgb, colour) < colourDistance(rgb, pageColour);
    };
    int left = box.left, right = box.right - 1;
    while (left <= right && !isOwn(left)) ++left;
    while (right >= left && !isOwn(right)) --right;
    if (left > right) continue;
    lefts.push_back(left);
    rights.push_back(right + 1);
  }
  if (lefts.empty()) return box;
  const auto nth = lefts.begin() + std::ptrdiff_t(lefts.size() * kSideRowsPercent / 100);
  std::ranges::nth_element(lefts, nth);
  const auto nthRight = rights.begin() + std::ptrdiff_t(rights.size() * kSideRowsPercent / 100);
  std::ranges::nth_element(rights, nthRight, std::greater<>());
  return {*nth, box.top, *nthRight, box.bottom};
}

// The bubbles that the surfaces found at one tolerance show, their sides not yet decided.
std::vector<ChatBubble> bubblesAt(const RgbImage& image, SurfaceTolerance tolerance) {
  const std::vector<Surface> surfaces = findSurfaces(image, tolerance);
  const std::vector<Candidate> all = candidates(surfaces);
  if (surfaces.empty()) return {};
  // The largest surface is the page.
  const Colour pageColour = std::ranges::max_element(surfaces, {}, &Surface::area)->colour;
  std::vector<std::pair<const Candidate*, Shape>> shaped;
  for (const Candidate& candidate : all) {
    std::int64_t enclosed = 0;
    // A whole plane holds its own surfaces; a single surface holds every other inside its box,
    // those of its plane too (a quote a few steps darker than its bubble on a dark page).
    for (const Surface& surface : surfaces) {
      const bool isOwn =
          candidate.isWholePlane ? surface.plane == candidate.plane : surface.box == candidate.box;
      if (!isOwn && contains(candidate.box, surface.box)) enclosed += surface.area;
    }
    const Shape shape = shapeOf(candidate, enclosed, image.width, image.height);
    if (shape != Shape::none && !isPictureFrame(candidate, pageColour))
      shaped.emplace_back(&candidate, shape);
  }
  // The largest first: what lies inside a bubble is part of it, not a bubble of its own.
  std::sort(shaped.begin(), shaped.end(), [](const auto& a, const auto& b) {
    return std::int64_t(a.first->box.width()) * a.first->box.height() >
           std::int64_t(b.first->box.width()) * b.first->box.height();
  });
  std::vector<Found> found;
  for (const auto& [candidate, shape] : shaped) {
    const bool isInside = std::any_of(found.begin(), found.end(), [&](const Found& f) {
      return contains(f.box, candidate->box);
    });
    if (isInside) continue;
    Found& added =
        found.emplace_back(Found{candidate->box, candidate->colour, shape == Shape::small, {}, {}});
    if (candidate->isWholePlane) {
      added.ownPlanes.push_back(candidate->plane);
    } else {
      added.ownSurfaces.push_back(candidate->box);
    }
  }
  mergeBands(found, surfaces, image.width);
  for (Found& bubble : found) bubble.box = bodyOf(image, bubble.box, bubble.colour, pageColour);
  std::vector<ChatBubble> bubbles;
  for (const Found& bubble : found) {
    if (bubble.isSmall && !wearsBubbleColour(bubble, found)) continue;
    if (isAvatarBeside(bubble, found, image.width)) continue;
    if (!standsAlone(bubble, surfaces, image.width)) continue;
    std::vector<InkRow> ink = inkRows(image, bubble.box, bubble.colour);
    if (!holdsText(ink, image.width)) continue;
    ChatBubble& added = bubbles.emplace_back(
        ChatBubble{bubble.box, bubble.colour, BubbleSide::left, {}, std::move(ink)});
    // Other surfaces inside a bubble (a quoted reply); the bands of a gradient bubble are its own.
    for (const Surface& surface : surfaces) {
      if (!isOwnSurface(bubble, surface) && contains(bubble.box, surface.box))
        added.insets.push_back(surface.box);
    }
    if (const auto quote = barredQuote(image, bubble.box, bubble.colour))
      added.insets.push_back(*quote);
  }
  return bubbles;
}

bool overlaps(const PixelBox& a, const PixelBox& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

std::vector<ChatBubble> findChatBubbles(const RgbImage& image) {
  std::vector<ChatBubble> bubbles = bubblesAt(image, kBubbleTolerance);
  // White bubbles on a page a few steps greyer are one surface with it at that tolerance, and
  // noisy or shaded bubbles break up at a finer one: what only the finer finds is added.
  for (ChatBubble& pale : bubblesAt(image, kPaleBubbleTolerance)) {
    const bool isNew = std::none_of(bubbles.begin(), bubbles.end(),
                                    [&](const ChatBubble& b) { return overlaps(b.box, pale.box); });
    if (isNew) bubbles.push_back(std::move(pale));
  }
  decideBubbleSides(bubbles, image.width);
  std::sort(bubbles.begin(), bubbles.end(), [](const ChatBubble& a, const ChatBubble& b) {
    return std::pair(a.box.top, a.box.left) < std::pair(b.box.top, b.box.left);
  });
  return bubbles;
}

}  // namespace lumeno::screenshot
