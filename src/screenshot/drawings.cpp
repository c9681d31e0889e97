#include "screenshot/drawings.h"

#include <algorithm>
#include <cstdlib>

namespace lumeno::screenshot {
namespace {

// A glyph whose runs of pixels, across and down, span on average at least this share (percent) of
// its width and height, and that holds a square this share of its narrow side, is a filled shape:
// a wedge spans half and holds a square of half its height; a bold o holds one of a third.
constexpr int kFilledPercent = 40;
// A convex shape crosses each row and each column once; compression may add runs to a few of them,
// up to this share (percent) more than its rows or columns.
constexpr int kExtraRunsPercent = 20;
// Up to this many glyphs far taller than the text around them are a drawing.
constexpr std::size_t kMostDrawingMarks = 3;
// An avatar's disc, round or square, is as wide as it is tall: its sides differ by at most this
// share (percent). A small bubble that holds a word of two letters is mostly taller or wider.
constexpr int kDiscSidesPercent = 8;
// A line whose median glyph is shorter than its height divided by this is specks, not text.
constexpr int kSpeckledLine = 3;

class DrawingTest {
 public:
  DrawingTest(const SurfaceMap& surfaces, const GlyphMap& glyphs, int typicalHeight)
      : width_(glyphs.width),
        glyphs_(glyphs.glyphs),
        glyphOf_(glyphs.glyphOf),
        planeBoxes_(surfaces.planeBoxes),
        typicalHeight_(typicalHeight) {}

  bool isDrawing(const GlyphGroup& ids) const {
    const PixelBox box = extent(ids);
    const int height = medianHeight(ids);
    return looksLikeIcon(ids) || looksLikeAvatar(ids) || isLoneMark(ids, box) ||
           isSpeckled(box, height) || isLoneDrawing(ids, height);
  }

 private:
  int medianHeight(const GlyphGroup& ids) const { return screenshot::medianHeight(glyphs_, ids); }
  PixelBox extent(const GlyphGroup& ids) const { return screenshot::extent(glyphs_, ids); }
  bool isLetterSized(int id) const {
    return screenshot::isLetterSized(glyphs_[id], typicalHeight_);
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
  // its narrow side, across it and down it its runs of pixels span on average at least
  // kFilledPercent of its extent, and it is convex. Even a bold letter's strokes are thinner than
  // that; at a small size they may be as thick, but the legs of an h or the dot of an i part some
  // rows or columns in two.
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
    const bool isConvex = rowRuns * 100 <= glyph.box.height() * (100 + kExtraRunsPercent) &&
                          columnRuns * 100 <= glyph.box.width() * (100 + kExtraRunsPercent);
    return isConvex && glyph.pixels * 100 >= rowRuns * glyph.box.width() * kFilledPercent &&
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

  // Whether glyph `id` lies both above and below `inner`, within its columns. A ring does; the
  // underline of a link, run into the letters that reach down to it, holds them only from below.
  bool surrounds(int id, const PixelBox& inner) const {
    const PixelBox& outer = glyphs_[id].box;
    const auto hasRowsBetween = [&](int top, int bottom) {
      for (int y = top; y < bottom; ++y) {
        for (int x = inner.left; x < inner.right; ++x) {
          if (glyphOf_[y * width_ + x] == id) return true;
        }
      }
      return false;
    };
    return hasRowsBetween(outer.top, inner.top) && hasRowsBetween(inner.bottom, outer.bottom);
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
            inner.height() * 3 >= outer.height() && surrounds(id, inner))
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

  // A few marks more than twice as tall as the screen's text: the pale strokes of a drawing (an
  // avatar's picture) rather than a word; a title that large has more letters.
  bool isLoneDrawing(const std::vector<int>& ids, int medianGlyphHeight) const {
    return ids.size() <= kMostDrawingMarks && medianGlyphHeight > 2 * typicalHeight_;
  }

  // An avatar: one or two capitals centred on a small round or square surface of their own.
  bool looksLikeAvatar(const std::vector<int>& ids) const {
    const int plane = glyphs_[ids.front()].plane;
    if (plane < 0) return false;
    const PixelBox& disc = planeBoxes_[plane];
    const PixelBox text = extent(ids);
    const bool isCompact = disc.width() * 100 <= disc.height() * (100 + kDiscSidesPercent) &&
                           disc.height() * 100 <= disc.width() * (100 + kDiscSidesPercent) &&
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

  int width_;
  const std::vector<Glyph>& glyphs_;
  const std::vector<int>& glyphOf_;
  const std::vector<PixelBox>& planeBoxes_;
  int typicalHeight_;
};

}  // namespace

bool isDrawing(const SurfaceMap& surfaces, const GlyphMap& glyphs, const GlyphGroup& line,
               int typicalHeight) {
  return DrawingTest(surfaces, glyphs, typicalHeight).isDrawing(line);
}

}  // namespace lumeno::screenshot
