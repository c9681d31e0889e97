#include "drawn_text.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/image.h"
#include "platform/image_encoder.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace lumeno::reader::testing {
namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kMargin = 40;
constexpr double kUploadQuality = 0.8;

std::vector<UChar32> codePoints(const std::string& text) {
  std::vector<UChar32> result;
  for (std::int32_t i = 0, length = std::int32_t(text.size()); i < length;) {
    UChar32 c;
    U8_NEXT(text.data(), i, length, c);
    if (c >= 0) result.push_back(c);
  }
  return result;
}

}  // namespace

std::string drawnScreenshot(const DrawnPage& page) {
  std::ifstream file(kFontFile, std::ios::binary);
  const std::vector<unsigned char> font((std::istreambuf_iterator<char>(file)), {});
  stbtt_fontinfo info{};
  if (font.empty() || !stbtt_InitFont(&info, font.data(), 0)) return {};
  const float scale = stbtt_ScaleForPixelHeight(&info, float(page.textSize));
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  const int lineStep = int(std::lround((ascent - descent) * scale * 1.5));

  platform::Image image;
  image.pixelWidth = page.width;
  image.pixelHeight = 2 * kMargin + lineStep * int(page.lines.size());
  const int paper = page.isDark ? 18 : 255, ink = page.isDark ? 236 : 20;
  image.pixels.assign(std::size_t(image.pixelWidth) * image.pixelHeight * 3,
                      static_cast<unsigned char>(paper));
  for (std::size_t row = 0; row < page.lines.size(); ++row) {
    const int baseline = kMargin + int(row) * lineStep + int(std::lround(ascent * scale));
    float x = kMargin;
    const std::vector<UChar32> text = codePoints(page.lines[row]);
    for (std::size_t i = 0; i < text.size(); ++i) {
      int advance = 0, bearing = 0, left = 0, top = 0, right = 0, bottom = 0;
      stbtt_GetCodepointHMetrics(&info, text[i], &advance, &bearing);
      stbtt_GetCodepointBitmapBox(&info, text[i], scale, scale, &left, &top, &right, &bottom);
      const int w = right - left, h = bottom - top;
      if (w > 0 && h > 0) {
        std::vector<unsigned char> cover(std::size_t(w) * h);
        stbtt_MakeCodepointBitmap(&info, cover.data(), w, h, w, scale, scale, text[i]);
        for (int y = 0; y < h; ++y) {
          for (int bx = 0; bx < w; ++bx) {
            const int px = int(std::lround(x)) + left + bx, py = baseline + top + y;
            if (px < 0 || py < 0 || px >= image.pixelWidth || py >= image.pixelHeight) continue;
            const int c = cover[std::size_t(y) * w + bx];
            auto& pixel = image.pixels[(std::size_t(py) * image.pixelWidth + px) * 3];
            const int value = (paper * (255 - c) + ink * c) / 255;
            std::fill_n(&pixel, 3, static_cast<unsigned char>(value));
          }
        }
      }
      x += advance * scale;
      if (i + 1 < text.size())
        x += scale * stbtt_GetCodepointKernAdvance(&info, text[i], text[i + 1]);
    }
  }
  return platform::encodeJpeg(image, kUploadQuality).value_or("");
}

}  // namespace lumeno::reader::testing
