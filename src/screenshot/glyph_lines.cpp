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
  LineCutter(const std::vector<Glyph>& glyphs, int typicalHeight, std::vector<PixelBox>& pictures)
      : glyphs_(glyphs), typicalHeight_(typicalHeight), pictures_(pictures) {}

  void cut(std::vector<int> ids, std::vector<std::vector<int>>& lines) const {
    auto rows = runs(std::move(ids), true, 0);
    foldRowsOfMarks(rows);
    if (rows.size() > 1) {
      for (auto& row : rows) cut(std::move(row), lines);
      return;
    }
    auto pieces = splitRow(std::move(rows.front()));
    if (dropEmoji(pieces)) {
      cut(join(pieces), lines);
      return;
    }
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

  // Whether a glyph within `picture` has a colour other than the ink of glyph `letter`: an emoji
  // does, while an icon in the text's own ink (a status bar's battery) is no part of the text.
  bool hasOtherColour(const PixelBox& picture, int letter) const {
    return std::any_of(glyphs_.begin(), glyphs_.end(), [&](const Glyph& glyph) {
      return glyph.box.left >= picture.left && glyph.box.right <= picture.right &&
             glyph.box.top >= picture.top && glyph.box.bottom <= picture.bottom &&
             channelDistance(glyph.colour.data(), glyphs_[letter].colour.data()) > kNewColour;
    });
  }

  // The widest blank run from x `from` to glyph `next` on a row spanning `row`, `last` being the
  // letter before (or -1): between two letters of one ink, pictures that sit on the row's
  // baseline, no more than half a glyph above or below it, are no blank (an emoji between two
  // words bridges the space like a word space; the words stay one line).
  int blankRun(int from, int last, int next, const PixelBox& row, int median) const {
    const int to = glyphs_[next].box.left;
    if (last < 0 || !hasTextColour(next) ||
        channelDistance(glyphs_[last].colour.data(), glyphs_[next].colour.data()) > kNewColour)
      return to - from;
    std::vector<PixelBox> inside;
    for (const PixelBox& picture : pictures_) {
      if (picture.left >= from && picture.right <= to && picture.top * 2 >= row.top * 2 - median &&
          picture.bottom * 2 <= row.bottom * 2 + median && hasOtherColour(picture, last))
        inside.push_back(picture);
    }
    if (inside.empty()) return to - from;
    std::sort(inside.begin(), inside.end(),
              [](const PixelBox& a, const PixelBox& b) { return a.left < b.left; });
    int widest = 0, end = from;
    for (const PixelBox& picture : inside) {
      widest = std::max(widest, picture.left - end);
      end = std::max(end, picture.right);
    }
    return std::max(widest, to - end);
  }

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
    const PixelBox row = extent(ids);
    std::sort(ids.begin(), ids.end(),
              [&](int a, int b) { return glyphs_[a].box.left < glyphs_[b].box.left; });
    std::vector<std::vector<int>> pieces;
    int end = glyphs_[ids.front()].box.left, last = -1;
    for (int id : ids) {
      const int gap = blankRun(end, last, id, row, median);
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

  // A piece of one vivid colour, no wider than an emoji, between two pieces of one ink and face,
  // close to both, is an emoji drawn in one colour (sparkles, a heart): it becomes a picture, its
  // glyphs leave the row, and the words on both sides are cut again as one row.
  bool dropEmoji(std::vector<std::vector<int>>& pieces) const {
    for (std::size_t k = 1; k + 1 < pieces.size(); ++k) {
      const auto &before = pieces[k - 1], &emoji = pieces[k], &after = pieces[k + 1];
      const int textBefore = lastTextGlyph(before), textAfter = firstTextGlyph(after);
      const int shape = firstTextGlyph(emoji);
      if (textBefore < 0 || textAfter < 0 || shape < 0) continue;
      const auto* ink = glyphs_[textBefore].colour.data();
      if (channelDistance(ink, glyphs_[textAfter].colour.data()) > kNewColour) continue;
      const int faceBefore = faceHeight(before), faceAfter = faceHeight(after);
      if (faceBefore * 100 < faceAfter * kSmallerFacePercent ||
          faceAfter * 100 < faceBefore * kSmallerFacePercent)
        continue;
      const PixelBox box = extent(emoji), left = extent(before), right = extent(after);
      const int widest = std::max(2, std::min(faceBefore, faceAfter) * 11 / 10);
      const bool isOneColour = std::all_of(emoji.begin(), emoji.end(), [&](int id) {
        return !hasTextColour(id) || channelDistance(glyphs_[id].colour.data(),
                                                     glyphs_[shape].colour.data()) <= kNewColour;
      });
      const auto* colour = glyphs_[shape].colour.data();
      const int chroma =
          *std::max_element(colour, colour + 3) - *std::min_element(colour, colour + 3);
      if (!isOneColour || chroma < kNewColour || box.width() * 2 > box.height() * 3 ||
          box.height() * 10 < std::min(faceBefore, faceAfter) * 9 ||
          box.left - left.right > widest || right.left - box.right > widest)
        continue;
      pictures_.push_back(box);
      pieces.erase(pieces.begin() + std::ptrdiff_t(k));
      return true;
    }
    return false;
  }
  int firstTextGlyph(const std::vector<int>& piece) const {
    for (int id : piece) {
      if (hasTextColour(id)) return id;
    }
    return -1;
  }
  int lastTextGlyph(const std::vector<int>& piece) const {
    for (auto it = piece.rbegin(); it != piece.rend(); ++it) {
      if (hasTextColour(*it)) return *it;
    }
    return -1;
  }
  static std::vector<int> join(const std::vector<std::vector<int>>& pieces) {
    std::vector<int> ids;
    for (const auto& piece : pieces) ids.insert(ids.end(), piece.begin(), piece.end());
    return ids;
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
    const PixelBox row = extent(ids);
    // gaps[k]: the blank run before glyph k
    std::vector<int> gaps(ids.size(), 0);
    int end = glyphs_[ids.front()].box.right, last = hasTextColour(ids.front()) ? ids.front() : -1;
    for (std::size_t k = 1; k < ids.size(); ++k) {
      gaps[k] = std::max(0, blankRun(end, last, ids[k], row, median));
      end = std::max(end, glyphs_[ids[k]].box.right);
      if (hasTextColour(ids[k])) last = ids[k];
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
  std::vector<PixelBox>& pictures_;
};

}  // namespace

std::vector<GlyphGroup> cutIntoLines(const std::vector<Glyph>& glyphs, GlyphGroup onePlane,
                                     int typicalHeight, std::vector<PixelBox>& pictures) {
  std::vector<GlyphGroup> lines;
  LineCutter(glyphs, typicalHeight, pictures).cut(std::move(onePlane), lines);
  return lines;
}

}  // namespace lumeno::screenshot
