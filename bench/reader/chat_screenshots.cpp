// Draws chat screenshots in many styles, each with its true transcript, for scripts/ocr-accuracy to
// measure the reader and its bubble mode on layouts nobody tuned on.
//
// usage: chat_screenshots OUTDIR COUNT SEED
//
// Writes OUTDIR/gen-SEED-N.png and OUTDIR/gen-SEED-N.json (N from 0 to COUNT-1), the JSON in the
// form of tests/fixtures/screenshots/: "mode" ("reply"), "style" (the style's name), "lines" (the
// transcript a perfect reader yields: "girl: " for her bubbles on the left, "guy: " for his, one
// entry per visual line) and "boxes" (every text drawn with the box of its ink). The same SEED
// gives the same images, so that a set drawn with one seed can be tuned on and one drawn with
// another kept back. Styles vary at random: wallpaper (flat, doodle, gradient, photo), bubbles with
// or without tails, shadows and borders, in one colour or two, avatars and names, times inside or
// under the bubbles, quoted replies, date chips and notices, light and dark, 1x to 3x, and the
// fonts that Debian installs in /usr/share/fonts/truetype (DejaVu, Liberation). Quoted replies
// are blocks as wide as their bubble; messages run from one word to several lines; a doodle
// wallpaper may hold bits in nearly her bubbles' colour. Lines the ignore patterns would catch are
// never drawn as messages.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ocr/ignored_line_patterns.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

using Colour = std::array<int, 3>;

// Half-open pixel bounds: right and bottom are one past the last pixel.
struct Box {
  int left, top, right, bottom;
};

// An RGB canvas of 8-bit channels, row by row with no padding; it starts all black because the
// vector is zero-filled.
class Picture {
 public:
  Picture(int width, int height)
      : width_(width), height_(height), rgb_(std::size_t(width) * height * 3) {}
  int width() const { return width_; }
  int height() const { return height_; }
  // Blends `colour` over the pixel with `alpha` from 0 to 255; outside the picture nothing happens.
  void blend(int x, int y, const Colour& colour, int alpha = 255) {
    // An alpha of 0 or less returns early, so fully transparent glyph pixels leave the canvas
    // untouched.
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || alpha <= 0) return;
    std::uint8_t* pixel = &rgb_[(std::size_t(y) * width_ + x) * 3];
    for (int c = 0; c < 3; ++c)
      pixel[c] = std::uint8_t((pixel[c] * (255 - alpha) + colour[c] * alpha) / 255);
  }
  void fill(const Box& box, const Colour& colour) {
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) blend(x, y, colour);
  }
  // A rectangle with corners rounded to `radius`, edges smoothed over one pixel.
  void roundedBox(const Box& box, int radius, const Colour& colour) {
    // A radius larger than half the box would make the corners overlap, so it is capped first; a
    // radius of 0 gives a plain, fully opaque fill.
    radius = std::min({radius, (box.right - box.left) / 2, (box.bottom - box.top) / 2});
    for (int y = box.top; y < box.bottom; ++y) {
      for (int x = box.left; x < box.right; ++x) {
        // (cx, cy) is the nearest point of the box shrunk by `radius` on every side. Pixels inside
        // that inner box are their own nearest point and are drawn solid.
        const int cx = std::clamp(x, box.left + radius, box.right - radius - 1);
        const int cy = std::clamp(y, box.top + radius, box.bottom - radius - 1);
        const double distance = std::hypot(x + 0.5 - (cx + 0.5), y + 0.5 - (cy + 0.5));
        // Coverage falls from 1 to 0 across the last pixel of the radius. With radius 4, the
        // outermost column of a straight side is 4 from its nearest point, so it gets cover 0.5
        // (alpha 127) and looks half-lit.
        const double cover = std::clamp(radius + 0.5 - distance, 0.0, 1.0);
        if (cx == x && cy == y) {
          blend(x, y, colour);
        } else {
          blend(x, y, colour, int(cover * 255));
        }
      }
    }
  }
  void disc(int cx, int cy, int radius, const Colour& colour) {
    // A square of side 2*radius, rounded by radius, is a circle.
    roundedBox({cx - radius, cy - radius, cx + radius, cy + radius}, radius, colour);
  }
  void ring(int cx, int cy, int radius, int thickness, const Colour& colour) {
    for (int y = cy - radius; y <= cy + radius; ++y)
      for (int x = cx - radius; x <= cx + radius; ++x) {
        const double distance = std::hypot(x - cx, y - cy);
        // Only pixels whose distance lies in (radius - thickness, radius] are drawn, at full
        // strength and without smoothing.
        if (distance <= radius && distance > radius - thickness) blend(x, y, colour);
      }
  }
  // A filled triangle, by scanning its bounding box.
  void triangle(std::array<std::pair<int, int>, 3> p, const Colour& colour) {
    const auto edge = [](auto a, auto b, int x, int y) {
      // The sign of this cross product tells which side of the edge a to b the point is on.
      return (b.first - a.first) * (y - a.second) - (b.second - a.second) * (x - a.first);
    };
    const int left = std::min({p[0].first, p[1].first, p[2].first});
    const int right = std::max({p[0].first, p[1].first, p[2].first});
    const int top = std::min({p[0].second, p[1].second, p[2].second});
    const int bottom = std::max({p[0].second, p[1].second, p[2].second});
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) {
        const int a = edge(p[0], p[1], x, y), b = edge(p[1], p[2], x, y),
                  c = edge(p[2], p[0], x, y);
        // Inside means the same sign against all three edges, so either winding order works.
        // Points exactly on an edge give 0 and are also filled.
        if ((a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0)) blend(x, y, colour);
      }
  }
  bool writePng(const std::string& path) const {
    // The row stride is width*3, matching the packed layout; the method returns false when stb
    // cannot write the file.
    return stbi_write_png(path.c_str(), width_, height_, 3, rgb_.data(), width_ * 3) != 0;
  }

 private:
  int width_, height_;
  std::vector<std::uint8_t> rgb_;
};

class Font {
 public:
  // Reads the whole file into memory, because stb_truetype parses it in place. Offset 0 selects
  // the first font in the file. Returns none when the file cannot be opened or parsed.
  static std::optional<Font> load(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    Font font;
    font.bytes_.assign(std::istreambuf_iterator<char>(file), {});
    if (!stbtt_InitFont(&font.info_, reinterpret_cast<const unsigned char*>(font.bytes_.data()), 0))
      return std::nullopt;
    return font;
  }
  // stbtt_fontinfo points into the font bytes, so a copy must point its info at its own buffer.
  // Otherwise the copies that main keeps would still point into the temporary that load returned.
  Font(const Font& other) : bytes_(other.bytes_), info_(other.info_) {
    info_.data = reinterpret_cast<unsigned char*>(bytes_.data());
  }
  // Assignment is deleted because it would need the same re-pointing.
  Font& operator=(const Font&) = delete;

  // The pen width of the text in pixels: scaled advances plus kerning between neighbouring
  // characters, rounded up. Each char is taken as a codepoint, so only ASCII is measured
  // correctly.
  int width(const std::string& text, int size) const {
    const float scale = stbtt_ScaleForPixelHeight(&info_, float(size));
    float x = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      int advance = 0, bearing = 0;
      stbtt_GetCodepointHMetrics(&info_, text[i], &advance, &bearing);
      x += advance * scale;
      if (i + 1 < text.size())
        x += scale * stbtt_GetCodepointKernAdvance(&info_, text[i], text[i + 1]);
    }
    return int(std::ceil(x));
  }
  // Draws ASCII `text` with its top at `top` (the font's ascent below it is the baseline); returns
  // the box of its ink (pixels at least 40% covered), or none for blank text.
  std::optional<Box> draw(Picture& picture, const std::string& text, int x0, int top, int size,
                          const Colour& colour) const {
    const float scale = stbtt_ScaleForPixelHeight(&info_, float(size));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info_, &ascent, &descent, &gap);
    // stb places glyphs relative to the baseline, so `top` is moved down by the scaled ascent.
    const int baseline = top + int(std::lround(ascent * scale));
    // The pen position is kept as a float and only rounded per glyph, so rounding errors do not
    // build up along the line.
    float x = float(x0);
    std::optional<Box> ink;
    for (std::size_t i = 0; i < text.size(); ++i) {
      int advance = 0, bearing = 0, left = 0, upper = 0, right = 0, lower = 0;
      stbtt_GetCodepointHMetrics(&info_, text[i], &advance, &bearing);
      stbtt_GetCodepointBitmapBox(&info_, text[i], scale, scale, &left, &upper, &right, &lower);
      const int w = right - left, h = lower - upper;
      if (w > 0 && h > 0) {
        std::vector<unsigned char> bitmap(std::size_t(w) * h);
        stbtt_MakeCodepointBitmap(&info_, bitmap.data(), w, h, w, scale, scale, text[i]);
        // The glyph's bitmap box is an offset from the pen and the baseline. `upper` is negative
        // for ink above the baseline.
        const int gx = int(std::lround(x)) + left, gy = baseline + upper;
        for (int y = 0; y < h; ++y)
          for (int bx = 0; bx < w; ++bx) {
            const int cover = bitmap[std::size_t(y) * w + bx];
            picture.blend(gx + bx, gy + y, colour, cover);
            // 102 out of 255 is the 40% threshold. Fainter antialiased pixels are drawn but left
            // out of the ink box, which keeps the recorded box tight.
            if (cover < 102) continue;
            const Box pixel{gx + bx, gy + y, gx + bx + 1, gy + y + 1};
            ink = ink ? Box{std::min(ink->left, pixel.left), std::min(ink->top, pixel.top),
                            std::max(ink->right, pixel.right), std::max(ink->bottom, pixel.bottom)}
                      : pixel;
          }
      }
      x += advance * scale;
      if (i + 1 < text.size())
        x += scale * stbtt_GetCodepointKernAdvance(&info_, text[i], text[i + 1]);
    }
    // Spaces and other inkless characters add nothing to the box, so text that is only spaces
    // returns none.
    return ink;
  }
  // The height of a line of this font at `size`, ascent to descent.
  int lineHeight(int size) const {
    const float scale = stbtt_ScaleForPixelHeight(&info_, float(size));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info_, &ascent, &descent, &gap);
    // stb's descent is negative, so ascent minus descent is the full height. The line gap is not
    // included.
    return int(std::lround((ascent - descent) * scale));
  }

 private:
  Font() = default;
  std::vector<char> bytes_;
  stbtt_fontinfo info_{};
};

// main must be able to load every one of these files; a missing font stops the program before
// anything is drawn.
const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
};

// "what", "no" and "was" each appear twice, so they are drawn twice as often as the other words.
const char* const kWords[] = {
    "hey",    "how",     "are",     "you",    "doing",   "today",  "I",       "am",     "fine",
    "thanks", "what",    "about",   "the",    "weekend", "we",     "could",   "go",     "hiking",
    "near",   "lake",    "that",    "sounds", "great",   "bring",  "snacks",  "please", "my",
    "dog",    "loves",   "long",    "walks",  "coffee",  "later",  "maybe",   "tea",    "at",
    "noon",   "see",     "then",    "cool",   "what",    "time",   "works",   "for",    "your",
    "sister", "pizza",   "place",   "on",     "corner",  "is",     "open",    "late",   "movie",
    "was",    "fun",     "did",     "like",   "it",      "so",     "much",    "ha",     "yes",
    "no",     "really",  "never",   "heard",  "of",      "them",   "new",     "album",  "out",
    "soon",   "call",    "me",      "when",   "home",    "just",   "got",     "back",   "from",
    "work",   "train",   "delayed", "again",  "oh",      "no",     "poor",    "thing",  "bake",
    "cake",   "tonight", "garden",  "looks",  "lovely",  "photos", "trip",    "beach",  "was",
    "windy",  "but",     "warm",    "enough", "swim",    "book",   "club",    "read",   "chapter",
    "three",  "yet",     "sorry",   "busy",   "all",     "good",   "promise",
};
const char* const kNames[] = {"Anna", "Bella", "Chloe", "Dana", "Elif", "Farah", "Greta", "Hana",
                              "Iris", "Jade",  "Kira",  "Lena", "Maya", "Nora",  "Olga",  "Pia"};

// page and pageOther are the wallpaper's colours; hers and his are the bubble fills; herInk and
// hisInk are their text; muted is used for times, dates and notices.
struct Style {
  std::string name;
  bool isDark = false;
  std::string wallpaper;  // flat, doodle, gradient, photo
  Colour page, pageOther, hers, his, herInk, hisInk, muted, nameInk;
  bool hasTails = false, hasShadows = false, hasBorders = false, hasAvatars = false,
       hasNames = false, isTimeInside = false, hasQuotes = false, hasDate = false,
       hasNotice = false, hasBubbleColouredDoodles = false;
  double scale = 1;
  int fontIndex = 0;
};

// Linear blend with each channel truncated; t = 0.5 between {0,0,0} and {90,60,120} gives
// {45,30,60}.
Colour mix(const Colour& a, const Colour& b, double t) {
  return {int(a[0] + (b[0] - a[0]) * t), int(a[1] + (b[1] - a[1]) * t),
          int(a[2] + (b[2] - a[2]) * t)};
}

// Every pick and chance takes the next number from `rng`, so the order of these lines fixes what a
// given seed produces. Reordering them, or adding a draw, changes every image. The short-circuited
// chances (shadows, bubble-coloured doodles) use up no number when their first condition is false.
Style drawStyle(std::mt19937& rng) {
  const auto chance = [&](double p) { return std::uniform_real_distribution<>(0, 1)(rng) < p; };
  const auto pick = [&](int n) { return std::uniform_int_distribution<>(0, n - 1)(rng); };
  Style style;
  style.isDark = chance(0.4);
  const char* wallpapers[] = {"flat", "doodle", "gradient", "photo"};
  style.wallpaper = wallpapers[pick(4)];
  const Colour lightPages[] = {{255, 255, 255}, {236, 229, 221}, {242, 242, 247}, {230, 240, 250}};
  const Colour darkPages[] = {{0, 0, 0}, {11, 20, 26}, {24, 24, 28}, {18, 26, 40}};
  // Only the chosen branch's pick runs, so light and dark styles take the same number of draws
  // here.
  style.page = style.isDark ? darkPages[pick(4)] : lightPages[pick(4)];
  style.pageOther =
      style.isDark ? mix(style.page, {90, 60, 120}, 0.5) : mix(style.page, {120, 170, 220}, 0.5);
  const Colour hisColours[] = {{0, 122, 255},  {217, 253, 211}, {0, 92, 75},
                               {255, 84, 131}, {126, 87, 194},  {52, 199, 89}};
  style.his = hisColours[pick(6)];
  style.hers = style.isDark ? Colour{38, 45, 49} : Colour{255, 255, 255};
  // A white bubble on a white page would have no visible edge, so hers becomes a light grey.
  if (!style.isDark && style.page == Colour{255, 255, 255}) style.hers = {233, 233, 235};
  if (chance(0.2)) style.hers = style.his;  // one colour for both sides
  const auto inkOn = [](const Colour& c) {
    // Weighted luma picks the ink. {0,122,255} gives (0 + 71614 + 29070)/1000 = 100, which is not
    // above 150, so the ink is light. {217,253,211} gives 237, so the ink is dark.
    return (c[0] * 299 + c[1] * 587 + c[2] * 114) / 1000 > 150 ? Colour{17, 17, 17}
                                                               : Colour{250, 250, 250};
  };
  style.herInk = inkOn(style.hers);
  style.hisInk = inkOn(style.his);
  style.muted = style.isDark ? Colour{140, 150, 155} : Colour{110, 115, 120};
  style.nameInk = Colour{220, 80, 40};
  style.hasTails = chance(0.5);
  style.hasShadows = !style.isDark && chance(0.4);
  style.hasBorders = chance(0.2);
  style.hasAvatars = chance(0.3);
  style.hasNames = chance(0.25);
  style.isTimeInside = chance(0.5);
  style.hasQuotes = chance(0.3);
  style.hasDate = chance(0.6);
  style.hasNotice = chance(0.3);
  style.hasBubbleColouredDoodles = style.wallpaper == "doodle" && chance(0.5);
  const double scales[] = {1, 1.5, 2, 2.5, 3};
  style.scale = scales[pick(5)];
  style.fontIndex = pick(int(std::size(kFontFiles)));
  // The look of the page: what a bubble must be told apart from.
  style.name = std::string(style.isDark ? "gen-dark-" : "gen-light-") + style.wallpaper;
  return style;
}

// Paints only rows top to bottom-1. The chrome above and below is painted afterwards by drawChat.
void paintWallpaper(Picture& picture, const Style& style, std::mt19937& rng, int top, int bottom) {
  const auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<>(lo, hi)(rng); };
  const Box area{0, top, picture.width(), bottom};
  picture.fill(area, style.page);
  if (style.wallpaper == "gradient") {
    for (int y = top; y < bottom; ++y)
      picture.fill({0, y, picture.width(), y + 1},
                   mix(style.page, style.pageOther, double(y - top) / (bottom - top)));
  } else if (style.wallpaper == "doodle") {
    // Faint outlines a few steps off the page, or, in some looks, bits in nearly her bubbles'
    // colour: filled shapes of a bubble's size that hold no text.
    const bool isBubbleColoured = style.hasBubbleColouredDoodles;
    const Colour doodle =
        isBubbleColoured
            ? mix(style.page, style.hers, 0.85)
            : mix(style.page, style.isDark ? Colour{255, 255, 255} : Colour{0, 0, 0}, 0.08);
    if (isBubbleColoured) {
      // These blobs come before the outlines, so outlines may cross them; they are placed anywhere
      // in the area and may sit behind bubbles.
      for (int blob = 0; blob < 6; ++blob) {
        const int w = uniform(picture.width() / 8, picture.width() / 3);
        const int h = uniform(picture.width() / 12, picture.width() / 6);
        // The max keeps the range valid when the area is shorter than the blob.
        const int x = uniform(0, picture.width() - w), y = uniform(top, std::max(top, bottom - h));
        picture.roundedBox({x, y, x + w, y + h}, h / 3, doodle);
      }
    }
    // At scale 1 the unit is 12, so each shape sits in a 36-pixel cell, shifted by up to 24
    // pixels.
    const int unit = int(12 * style.scale);
    for (int y = top; y < bottom; y += unit * 3)
      for (int x = 0; x < picture.width(); x += unit * 3) {
        const int cx = x + uniform(0, unit * 2), cy = y + uniform(0, unit * 2);
        switch (uniform(0, 2)) {
          case 0:
            picture.ring(cx, cy, unit / 2 + 2, std::max(1, unit / 6), doodle);
            break;
          case 1:
            picture.fill({cx, cy, cx + unit, cy + std::max(1, unit / 6)}, doodle);
            break;
          default:
            picture.triangle({{{cx, cy}, {cx + unit, cy}, {cx + unit / 2, cy + unit}}}, doodle);
        }
      }
  } else if (style.wallpaper == "photo") {
    // Soft blobs of colour, as a blurred photo behind the chat.
    for (int blob = 0; blob < 14; ++blob) {
      // The photo wallpaper draws 14 blobs. Each one's alpha falls from 90 at the centre to 0 at
      // its radius, and is clipped to the area.
      const int cx = uniform(0, picture.width()), cy = uniform(top, bottom);
      const int radius = uniform(picture.width() / 8, picture.width() / 3);
      const Colour colour{uniform(40, 220), uniform(40, 220), uniform(40, 220)};
      for (int y = std::max(top, cy - radius); y < std::min(bottom, cy + radius); ++y)
        for (int x = std::max(0, cx - radius); x < std::min(picture.width(), cx + radius); ++x) {
          const double d = std::hypot(x - cx, y - cy) / radius;
          if (d < 1) picture.blend(x, y, colour, int(90 * (1 - d)));
        }
    }
  }
}

std::string sentence(std::mt19937& rng, int words) {
  std::string text;
  for (int i = 0; i < words; ++i) {
    std::string word =
        kWords[std::uniform_int_distribution<std::size_t>(0, std::size(kWords) - 1)(rng)];
    // Only the first word is capitalised; every word comes from kWords.
    if (i == 0) word[0] = char(std::toupper(static_cast<unsigned char>(word[0])));
    text += (i ? " " : "") + word;
  }
  const char* ends[] = {"", "", "?", "!", "."};
  // Two of the five endings are empty, so 40% of sentences have no final mark.
  return text + ends[std::uniform_int_distribution<>(0, 4)(rng)];
}

// Breaks `text` into lines no wider than `width`.
std::vector<std::string> wrap(const std::string& text, const Font& font, int size, int width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t start = 0;
  // The `<=` lets the word after the last space be read: start then passes text.size() and the
  // loop ends.
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    const std::string longer = line.empty() ? word : line + " " + word;
    // A word is moved to a new line only when the line already holds something. So a single word
    // wider than `width` stays whole on its own line instead of being split. For example, if "Hey
    // how" fits but "Hey how are" does not, the result is ["Hey how", "are"].
    if (!line.empty() && font.width(longer, size) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
    start = end + 1;
  }
  // Empty text gives no lines at all.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// `lines` is the transcript the JSON expects. `boxes` lists every text drawn, with its ink box,
// including chrome, names and quotes.
struct Truth {
  std::vector<std::string> lines;
  nlohmann::json boxes = nlohmann::json::array();
};

void record(Truth& truth, const std::string& text, const std::optional<Box>& ink) {
  // Text with no ink, such as a blank string, gets no box.
  if (ink)
    truth.boxes.push_back(
        {{"text", text}, {"box", {ink->left, ink->top, ink->right, ink->bottom}}});
}

// One screenshot: status bar, header, messages until the input bar, each drawn in `style`.
Truth drawChat(Picture& picture, const Style& style, const Font& font, std::mt19937& rng) {
  const auto chance = [&](double p) { return std::uniform_real_distribution<>(0, 1)(rng) < p; };
  const auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<>(lo, hi)(rng); };
  const double s = style.scale;
  const int width = picture.width(), height = picture.height();
  const int textSize = int(16 * s), smallSize = int(11 * s), pad = int(10 * s);
  // Consecutive message lines are one font line plus 2s apart.
  const int lineStep = font.lineHeight(textSize) + int(2 * s);
  const Colour chrome = style.isDark ? Colour{31, 44, 52} : Colour{247, 247, 247};
  const Colour chromeInk = style.isDark ? Colour{233, 237, 239} : Colour{17, 17, 17};
  Truth truth;
  // At scale 1 on a 740-pixel page, the header ends at 100 and the input bar starts at 676.
  // Messages must fit between the two.
  const int headerBottom = int(100 * s), inputTop = height - int(64 * s);
  // The wallpaper comes first so the chrome can be painted over its edges.
  paintWallpaper(picture, style, rng, headerBottom, inputTop);
  picture.fill({0, 0, width, headerBottom}, chrome);
  record(truth, "9:41",
         font.draw(picture, "9:41", int(16 * s), int(8 * s), smallSize + int(2 * s), chromeInk));
  // The contact's name is reused for the notice, the avatar initial and her name labels.
  const std::string contact = kNames[uniform(0, int(std::size(kNames)) - 1)];
  record(truth, contact,
         font.draw(picture, contact, int(70 * s), int(50 * s), textSize + int(2 * s), chromeInk));
  // The header avatar has no text, so nothing is recorded for it.
  picture.disc(int(40 * s), int(64 * s), int(16 * s), style.pageOther);
  picture.fill({0, inputTop, width, height}, chrome);
  picture.roundedBox(
      {int(12 * s), inputTop + int(12 * s), width - int(60 * s), height - int(12 * s)}, int(20 * s),
      style.isDark ? Colour{42, 57, 66} : Colour{255, 255, 255});
  record(truth, "Type a message",
         font.draw(picture, "Type a message", int(28 * s), inputTop + int(22 * s), textSize,
                   style.muted));

  // y is always the top of the next item to be placed.
  int y = headerBottom + int(12 * s);
  if (style.hasDate) {
    const std::string date = chance(0.5) ? "Today" : "12 March";
    const int w = font.width(date, smallSize) + 2 * pad;
    picture.roundedBox({(width - w) / 2, y, (width + w) / 2, y + int(24 * s)}, int(8 * s), chrome);
    record(truth, date,
           font.draw(picture, date, (width - w) / 2 + pad, y + int(5 * s), smallSize, style.muted));
    y += int(36 * s);
  }
  // At 360 wide, int(237.6) = 237, and minus 20 padding leaves 217 pixels for text.
  const int maxText = int(width * 0.66) - 2 * pad;
  const int avatar = style.hasAvatars ? int(36 * s) : 0;
  bool noticeDrawn = false;
  while (true) {
    // noticeDrawn is set before the fit check, so a notice that does not fit ends the chat rather
    // than being tried again.
    if (style.hasNotice && !noticeDrawn && chance(0.2)) {
      noticeDrawn = true;
      const std::string notice = contact + " joined the chat";
      const int w = font.width(notice, smallSize);
      if (y + int(30 * s) > inputTop) break;
      record(truth, notice,
             font.draw(picture, notice, (width - w) / 2, y + int(4 * s), smallSize, style.muted));
      y += int(30 * s);
      continue;
    }
    const bool isHers = chance(0.5);
    std::string text;
    std::vector<std::string> lines;
    // The check is made on the wrapped lines, because the reader sees visual lines: a sentence is
    // drawn again until none of its lines would be ignored.
    do {
      text = sentence(rng, uniform(1, 14));
      lines = wrap(text, font, textSize, maxText);
    } while (std::any_of(lines.begin(), lines.end(),
                         [](const std::string& line) { return lumeno::ocr::isIgnoredLine(line); }));
    const bool hasName = isHers && style.hasNames;
    const bool hasQuote = style.hasQuotes && chance(0.25);
    // Minutes come from 10 to 59, so they always have two digits.
    const std::string time = std::to_string(uniform(8, 11)) + ":" + std::to_string(uniform(10, 59));
    int textWidth = 0;
    for (const std::string& line : lines)
      textWidth = std::max(textWidth, font.width(line, textSize));
    const int timeWidth = font.width(time, smallSize);
    const int nameHeight = hasName ? lineStep : 0, quoteHeight = hasQuote ? int(48 * s) : 0;
    const int timeHeight = style.isTimeInside ? font.lineHeight(smallSize) : 0;
    // The bubble is as wide as its widest line, or as its time when the time sits inside, plus
    // padding. A quote widens it to at least 160s.
    int bubbleWidth = std::max(textWidth, style.isTimeInside ? timeWidth : 0) + 2 * pad;
    if (hasQuote) bubbleWidth = std::max(bubbleWidth, int(160 * s));
    const int bubbleHeight =
        int(lines.size()) * lineStep + 2 * pad + nameHeight + quoteHeight + timeHeight;
    const int under = style.isTimeInside ? 0 : int(18 * s);
    // A message that would reach the input bar is dropped whole and the loop ends, so the
    // transcript never holds a line that is not in the image.
    if (y + bubbleHeight + under + int(8 * s) > inputTop) break;
    const int margin = int(10 * s);
    // Her bubbles sit on the left after the avatar column and the tail; his sit on the right,
    // leaving room for his tail.
    const int left = isHers ? margin + avatar + (style.hasTails ? int(6 * s) : 0)
                            : width - margin - bubbleWidth - (style.hasTails ? int(6 * s) : 0);
    const Box bubble{left, y, left + bubbleWidth, y + bubbleHeight};
    const Colour colour = isHers ? style.hers : style.his,
                 ink = isHers ? style.herInk : style.hisInk;
    // The shadow is drawn first and shifted 2s down, so the bubble covers all of it except a strip
    // below.
    if (style.hasShadows)
      picture.roundedBox(
          {bubble.left, bubble.top + int(2 * s), bubble.right, bubble.bottom + int(2 * s)},
          int(14 * s), mix(style.page, {0, 0, 0}, 0.25));
    // A box 1s larger on every side is drawn before the bubble, which leaves a thin outline of
    // darker or lighter colour.
    if (style.hasBorders)
      picture.roundedBox({bubble.left - int(s), bubble.top - int(s), bubble.right + int(s),
                          bubble.bottom + int(s)},
                         int(14 * s),
                         mix(colour, style.isDark ? Colour{255, 255, 255} : Colour{0, 0, 0}, 0.3));
    picture.roundedBox(bubble, int(14 * s), colour);
    if (style.hasTails) {
      // Each tail is a triangle 2t tall at the bubble's bottom corner, sticking out t past its
      // side.
      const int t = int(8 * s);
      if (isHers) {
        picture.triangle({{{bubble.left - t, bubble.bottom - 1},
                           {bubble.left + t, bubble.bottom - 1},
                           {bubble.left + t, bubble.bottom - 2 * t}}},
                         colour);
      } else {
        picture.triangle({{{bubble.right + t, bubble.bottom - 1},
                           {bubble.right - t, bubble.bottom - 1},
                           {bubble.right - t, bubble.bottom - 2 * t}}},
                         colour);
      }
    }
    // Her avatar is centred in the avatar column, level with her bubble's bottom. Its initial is
    // recorded as a box but never as a transcript line.
    if (isHers && style.hasAvatars) {
      picture.disc(margin + avatar / 2, bubble.bottom - avatar / 2, avatar / 2, style.pageOther);
      record(truth, contact.substr(0, 1),
             font.draw(picture, contact.substr(0, 1), margin + avatar / 3,
                       bubble.bottom - avatar + int(8 * s), smallSize, {255, 255, 255}));
    }
    int textTop = y + pad;
    // The sender's name is recorded as a box but not as a line, so a perfect reader leaves it out
    // of the transcript.
    if (hasName) {
      record(truth, contact,
             font.draw(picture, contact, left + pad, textTop, int(14 * s), style.nameInk));
      textTop += nameHeight;
    }
    // The quote is a tinted block as wide as the bubble, with a coloured bar on its left. Its two
    // texts become boxes only, never lines.
    if (hasQuote) {
      const Box quote{left + pad / 2, textTop, bubble.right - pad / 2,
                      textTop + quoteHeight - int(6 * s)};
      picture.fill(quote, mix(colour, style.isDark ? Colour{0, 0, 0} : Colour{90, 90, 90}, 0.15));
      picture.fill({quote.left, quote.top, quote.left + int(3 * s), quote.bottom}, style.nameInk);
      record(truth, "You",
             font.draw(picture, "You", quote.left + pad, quote.top + int(3 * s), smallSize,
                       style.nameInk));
      record(truth, "see you there",
             font.draw(picture, "see you there", quote.left + pad, quote.top + int(20 * s),
                       smallSize, ink));
      textTop += quoteHeight;
    }
    // Every visual line becomes its own transcript entry, prefixed by its side.
    for (const std::string& line : lines) {
      record(truth, line, font.draw(picture, line, left + pad, textTop, textSize, ink));
      truth.lines.push_back((isHers ? "girl: " : "guy: ") + line);
      textTop += lineStep;
    }
    // Inside the bubble, the time sits at the bottom right in the ink faded 40% toward the bubble
    // colour. Outside, it sits under the bubble's outer edge in the muted colour.
    if (style.isTimeInside) {
      record(truth, time,
             font.draw(picture, time, bubble.right - pad - timeWidth, textTop, smallSize,
                       mix(ink, colour, 0.4)));
    } else {
      const int x = isHers ? bubble.left : bubble.right - timeWidth;
      record(truth, time,
             font.draw(picture, time, x, bubble.bottom + int(3 * s), smallSize, style.muted));
    }
    // Moves past the bubble, the time space below it (if any) and a 10s gap.
    y += bubbleHeight + under + int(10 * s);
  }
  return truth;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: chat_screenshots OUTDIR COUNT SEED\n";
    return 2;
  }
  const std::string folder = argv[1];
  // A COUNT that is not a number reads as 0, so nothing is written.
  const int count = std::atoi(argv[2]);
  const unsigned seed = unsigned(std::strtoul(argv[3], nullptr, 10));
  // Fonts are loaded once and copied in; the copy constructor points each copy at its own bytes.
  std::vector<Font> fonts;
  for (const char* file : kFontFiles) {
    auto font = Font::load(file);
    if (!font) {
      std::cerr << "chat_screenshots: cannot read the font " << file << "\n";
      return 1;
    }
    fonts.push_back(*font);
  }
  for (int n = 0; n < count; ++n) {
    // Each image has its own generator, seeded by seed*100003 + n (unsigned, so it wraps). Any
    // single image can be drawn again on its own; seed 1 and n = 2 give 100005.
    std::mt19937 rng(seed * 100003u + unsigned(n));
    const Style style = drawStyle(rng);
    // The page is 360 by 740 points times the style's scale; at 2.5 it is 900 by 1850 pixels.
    Picture picture(int(360 * style.scale), int(740 * style.scale));
    // drawChat keeps using the same generator after drawStyle, so the style's draws come before
    // the chat's in the sequence.
    const Truth truth = drawChat(picture, style, fonts[std::size_t(style.fontIndex)], rng);
    const std::string stem = folder + "/gen-" + std::to_string(seed) + "-" + std::to_string(n);
    if (!picture.writePng(stem + ".png")) {
      std::cerr << "chat_screenshots: cannot write " << stem << ".png\n";
      return 1;
    }
    // dump(1) indents with one space.
    std::ofstream(stem + ".json") << nlohmann::json{{"mode", "reply"},
                                                    {"style", style.name},
                                                    {"lines", truth.lines},
                                                    {"boxes", truth.boxes}}
                                         .dump(1)
                                  << "\n";
  }
  return 0;
}
