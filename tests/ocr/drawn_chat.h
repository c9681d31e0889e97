#pragma once
// Chat screenshots drawn in code for the stitching tests: a conversation of bubbles whose lines
// are words of speckled ink (so that every row of text differs from the next, as real text does),
// and phone screens of it scrolled to any place, with a status bar (its clock), a header and an
// input bar.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/image.h"

namespace lumeno::ocr::drawn {

using platform::Image;

inline Image filledImage(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  Image image{
      .pixelWidth = width, .pixelHeight = height, .channels = 3, .scale = 1.0, .pixels = {}};
  image.pixels.resize(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < image.pixels.size(); i += 3) {
    image.pixels[i] = r;
    image.pixels[i + 1] = g;
    image.pixels[i + 2] = b;
  }
  return image;
}

inline void fillBox(Image& image, int left, int top, int right, int bottom, std::uint8_t r,
                    std::uint8_t g, std::uint8_t b) {
  for (int y = std::max(top, 0); y < std::min(bottom, image.pixelHeight); ++y) {
    for (int x = std::max(left, 0); x < std::min(right, image.pixelWidth); ++x) {
      unsigned char* p =
          image.pixels.data() + (static_cast<std::size_t>(y) * image.pixelWidth + x) * 3;
      p[0] = r;
      p[1] = g;
      p[2] = b;
    }
  }
}

// Deterministic draws.
struct Draws {
  std::uint32_t state;
  explicit Draws(std::uint32_t seed) : state(seed * 2654435761u + 1) {}
  int next(int bound) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(bound));
  }
};

// Words of speckled ink on one line of text, `height` rows tall, between `left` and `right`.
inline void drawTextLine(Image& image, Draws& draws, int left, int right, int top, int height) {
  for (int x = left; x < right;) {
    const int word = 12 + draws.next(60);
    for (int y = top; y < top + height; ++y) {
      for (int i = x; i < std::min(x + word, right); ++i) {
        if (draws.next(5) < 2) fillBox(image, i, y, i + 1, y + 1, 30, 30, 40);
      }
    }
    x += word + 8 + draws.next(6);
  }
}

// `height` rows of conversation, `width` wide: bubbles on the left (hers) and right (his), one to
// three lines each, never more than 60 blank rows apart.
inline Image drawConversation(int width, int height, std::uint32_t seed) {
  Image image = filledImage(width, height, 236, 238, 242);
  Draws draws(seed);
  const int lineHeight = std::max(12, width / 36);
  for (int y = 16 + draws.next(30); y < height;) {
    const int lines = 1 + draws.next(3);
    const bool isHers = draws.next(2) == 0;
    const int bubbleWidth = width / 4 + draws.next(width / 2);
    const int left = isHers ? width / 30 : width - width / 30 - bubbleWidth;
    const int bubbleHeight = lines * (lineHeight + 8) + 16;
    if (isHers) {
      fillBox(image, left, y, left + bubbleWidth, y + bubbleHeight, 255, 255, 255);
    } else {
      fillBox(image, left, y, left + bubbleWidth, y + bubbleHeight, 120, 170, 250);
    }
    for (int line = 0; line < lines; ++line) {
      drawTextLine(image, draws, left + 12, left + bubbleWidth - 12 - draws.next(bubbleWidth / 3),
                   y + 12 + line * (lineHeight + 8), lineHeight);
    }
    y += bubbleHeight + 14 + draws.next(46);
  }
  return image;
}

inline Image cropRows(const Image& image, int top, int bottom) {
  Image crop{.pixelWidth = image.pixelWidth,
             .pixelHeight = bottom - top,
             .channels = image.channels,
             .scale = image.scale,
             .pixels = {}};
  const std::size_t rowBytes = static_cast<std::size_t>(image.pixelWidth) * image.channels;
  crop.pixels.assign(image.pixels.begin() + top * rowBytes,
                     image.pixels.begin() + bottom * rowBytes);
  return crop;
}

// Rows of `parts`, one below the other (all of one width).
inline Image stacked(const std::vector<Image>& parts) {
  Image image{.pixelWidth = parts.at(0).pixelWidth, .channels = 3, .scale = 1.0, .pixels = {}};
  for (const Image& part : parts) {
    image.pixelHeight += part.pixelHeight;
    image.pixels.insert(image.pixels.end(), part.pixels.begin(), part.pixels.end());
  }
  return image;
}

// Heights of a screen's fixed bands, for a screen `width` wide.
inline int headerHeight(int width) {
  return width / 5;
}
inline int inputBarHeight(int width) {
  return width / 8;
}

// The top band: a status bar whose clock shows `minute`, and a header with the contact's name.
inline Image drawHeader(int width, int minute) {
  Image header = filledImage(width, headerHeight(width), 250, 250, 252);
  Draws clock(1000 + minute);
  drawTextLine(header, clock, width / 20, width / 20 + width / 10, width / 60, width / 40);
  Draws name(7);
  drawTextLine(header, name, width / 4, width / 2, width / 12, width / 30);
  fillBox(header, 0, header.pixelHeight - 2, width, header.pixelHeight, 200, 200, 205);
  return header;
}

inline Image drawInputBar(int width) {
  Image bar = filledImage(width, inputBarHeight(width), 250, 250, 252);
  fillBox(bar, width / 20, bar.pixelHeight / 4, width - width / 6, bar.pixelHeight * 3 / 4, 235,
          235, 238);
  Draws hint(9);
  drawTextLine(bar, hint, width / 12, width / 3, bar.pixelHeight * 2 / 5, bar.pixelHeight / 5);
  return bar;
}

// A phone screen showing `conversation` from row `scroll`, `messageRows` rows of it.
inline Image drawScreen(const Image& conversation, int scroll, int messageRows, int minute = 41) {
  const int width = conversation.pixelWidth;
  return stacked({drawHeader(width, minute), cropRows(conversation, scroll, scroll + messageRows),
                  drawInputBar(width)});
}

}  // namespace lumeno::ocr::drawn
