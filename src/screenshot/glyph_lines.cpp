#include "screenshot/glyph_lines.h"

#include <algorithm>
#include <climits>
#include <span>
#include <utility>

namespace lumeno::screenshot {
namespace {

// Neighbouring glyphs whose ink differs this much (largest channel difference) are different text.
constexpr int kNewColour = 60;
// A face whose tallest letter is at most this share (percent) of another's is smaller: a time
// beside a message, when a space this many tenths of the glyph height, and half as wide again as
// the line's word spaces, sets it apart.
constexpr int kSmallerFacePercent = 80;
constexpr int kFaceGapTenths = 8;

class LineCutter {
 public:
  LineCutter(const std::vector<Glyph>& glyphs, int typicalHeight)
      : glyphs_(glyphs), typicalHeight_(typicalHeight) {}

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

 private:
  int medianHeight(const GlyphGroup& ids) const { return screenshot::medianHeight(glyphs_, ids); }
  PixelBox extent(const GlyphGroup& ids) const { return screenshot::extent(glyphs_, ids); }
  bool isLetterSized(int id) const {
    return screenshot::isLetterSized(glyphs_[id], typicalHeight_);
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

  const std::vector<Glyph>& glyphs_;
  int typicalHeight_;
};

}  // namespace

std::vector<GlyphGroup> cutIntoLines(const std::vector<Glyph>& glyphs, GlyphGroup onePlane,
                                     int typicalHeight) {
  std::vector<GlyphGroup> lines;
  LineCutter(glyphs, typicalHeight).cut(std::move(onePlane), lines);
  return lines;
}

}  // namespace lumeno::screenshot
