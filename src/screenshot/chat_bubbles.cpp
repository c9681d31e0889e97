#include "screenshot/chat_bubbles.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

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
// Below this width a surface at least as tall as wide is a key or an avatar, not a bubble.
constexpr int kSquarePercent = 20;
// At least this share (percent) of a bubble's box is its own colour: rounded corners and the text
// on it take the rest. A frame around a photo, or the background between bubbles, has far less.
constexpr int kFilledPercent = 55;
// A bubble whose margins differ by more than this leans on the side of the smaller one.
constexpr int kLeanPercent = 10;
// A surface that leans on neither side is a bubble only when it is at least this wide: a narrower
// one is a date divider or a notice.
constexpr int kWidestPercent = 60;
// A surface taller than this share of the screen is a panel of many messages, not a bubble.
constexpr int kTallestPercent = 40;
// A bubble that leans on neither side has his or her colour when it lies this close to it.
constexpr int kSameColour = 24;

// A pale bubble on white lies a dozen steps from it; compression noise on a flat colour within 4.
constexpr SurfaceTolerance kBubbleTolerance{.step = 4, .spread = 8};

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

// `enclosed` is the area of the other surfaces inside the candidate (a quoted reply), which fill
// it as much as its own colour does.
bool isBubbleShaped(const Candidate& candidate, std::int64_t enclosed, int screenWidth,
                    int screenHeight) {
  const PixelBox& box = candidate.box;
  const int margin = std::max(1, screenWidth * kMarginPercent / 100);
  const int width = box.width(), height = box.height();
  if (box.left < margin || box.right > screenWidth - margin) return false;
  if (width * 100 < screenWidth * kNarrowestPercent || height * 100 < screenWidth * kLowestPercent)
    return false;
  if (width * 100 < screenWidth * kSquarePercent && height >= width) return false;
  if (height * 100 > screenHeight * kTallestPercent) return false;
  const int lean = (screenWidth - box.right) - box.left;
  if (std::abs(lean) * 100 <= screenWidth * kLeanPercent &&
      width * 100 < screenWidth * kWidestPercent)
    return false;
  return (candidate.area + enclosed) * 100 >= std::int64_t(width) * height * kFilledPercent;
}

std::vector<Candidate> candidates(const std::vector<Surface>& surfaces) {
  std::vector<Candidate> found;
  std::map<int, Candidate> planes;
  std::map<int, int> surfacesOfPlane;
  for (const Surface& surface : surfaces) {
    found.push_back({surface.box, surface.colour, surface.area, surface.plane, false});
    auto [it, isNew] = planes.try_emplace(surface.plane, found.back());
    if (!isNew) {
      it->second.box = enclosing(it->second.box, surface.box);
      it->second.area += surface.area;
      if (surface.area > found.back().area) it->second.colour = surface.colour;
    }
    ++surfacesOfPlane[surface.plane];
  }
  for (auto& [plane, candidate] : planes) {
    if (surfacesOfPlane[plane] < 2) continue;
    candidate.isWholePlane = true;
    found.push_back(candidate);
  }
  return found;
}

std::optional<Colour> meanColour(const std::vector<ChatBubble>& bubbles, BubbleSide side,
                                 const std::vector<bool>& leans) {
  std::array<int, 3> sum{};
  int count = 0;
  for (std::size_t b = 0; b < bubbles.size(); ++b) {
    if (!leans[b] || bubbles[b].side != side) continue;
    for (int c = 0; c < 3; ++c) sum[c] += bubbles[b].colour[c];
    ++count;
  }
  if (count == 0) return std::nullopt;
  return Colour{std::uint8_t(sum[0] / count), std::uint8_t(sum[1] / count),
                std::uint8_t(sum[2] / count)};
}

// Leaning bubbles take the side they lean on; the others the side whose colour they wear.
void decideSides(std::vector<ChatBubble>& bubbles, int screenWidth) {
  std::vector<bool> leans(bubbles.size());
  for (std::size_t b = 0; b < bubbles.size(); ++b) {
    const int lean = (screenWidth - bubbles[b].box.right) - bubbles[b].box.left;
    leans[b] = std::abs(lean) * 100 > screenWidth * kLeanPercent;
    bubbles[b].side = lean >= 0 ? BubbleSide::left : BubbleSide::right;
  }
  const auto hers = meanColour(bubbles, BubbleSide::left, leans);
  const auto his = meanColour(bubbles, BubbleSide::right, leans);
  for (std::size_t b = 0; b < bubbles.size(); ++b) {
    if (leans[b]) continue;
    const Colour& colour = bubbles[b].colour;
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

}  // namespace

std::vector<ChatBubble> findChatBubbles(const RgbImage& image) {
  const std::vector<Surface> surfaces = findSurfaces(image, kBubbleTolerance);
  std::vector<Candidate> shaped;
  for (const Candidate& candidate : candidates(surfaces)) {
    std::int64_t enclosed = 0;
    for (const Surface& surface : surfaces) {
      if (surface.plane != candidate.plane && contains(candidate.box, surface.box))
        enclosed += surface.area;
    }
    if (isBubbleShaped(candidate, enclosed, image.width, image.height)) shaped.push_back(candidate);
  }
  // The largest first: what lies inside a bubble is part of it, not a bubble of its own.
  std::sort(shaped.begin(), shaped.end(), [](const Candidate& a, const Candidate& b) {
    return std::int64_t(a.box.width()) * a.box.height() >
           std::int64_t(b.box.width()) * b.box.height();
  });
  std::vector<ChatBubble> bubbles;
  std::vector<const Candidate*> sources;
  for (const Candidate& candidate : shaped) {
    const bool isInside = std::any_of(bubbles.begin(), bubbles.end(), [&](const ChatBubble& b) {
      return contains(b.box, candidate.box);
    });
    if (isInside) continue;
    bubbles.push_back({candidate.box, candidate.colour, BubbleSide::left, {}});
    sources.push_back(&candidate);
  }
  // Other surfaces inside a bubble (a quoted reply); the bands of a gradient bubble are its own.
  for (std::size_t b = 0; b < bubbles.size(); ++b) {
    for (const Surface& surface : surfaces) {
      const bool isOwn = sources[b]->isWholePlane ? surface.plane == sources[b]->plane
                                                  : surface.box == sources[b]->box;
      if (!isOwn && contains(bubbles[b].box, surface.box)) bubbles[b].insets.push_back(surface.box);
    }
  }
  decideSides(bubbles, image.width);
  std::sort(bubbles.begin(), bubbles.end(), [](const ChatBubble& a, const ChatBubble& b) {
    return std::pair(a.box.top, a.box.left) < std::pair(b.box.top, b.box.left);
  });
  return bubbles;
}

}  // namespace lumeno::screenshot
