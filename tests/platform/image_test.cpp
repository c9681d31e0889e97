/*
 * Tests decoding, drawing and JPEG encoding of in-memory images. Input comes from small pixel
 * builders, and from libpng and libjpeg called directly, so files can be shaped byte by byte.
 * Helpers patch the headers of valid files to claim other sizes, precisions or frame types, which
 * drives the refusal cases without writing whole files. Decoder tests check both the full read and
 * the reduced read chosen by minimumLongSide. The block tests check that a PNG reduced while it is
 * read equals averageBlocks on the same picture in memory and stays within one step of drawImage.
 */
#include "platform/image.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "platform/image_block_average.h"
#include "platform/image_decoder.h"
#include "platform/image_drawing.h"
#include "platform/image_encoder.h"

namespace lumeno::platform {
namespace {

// A picture whose colour changes across it, so scaling and channel mistakes show.
Image gradient(int width, int height, int channels) {
  Image image{
      .pixelWidth = width, .pixelHeight = height, .channels = channels, .scale = 1.0, .pixels = {}};
  image.pixels.reserve(static_cast<std::size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Red ramps from 0 at the left edge to 255 at the right, and green does the same from top to
      // bottom; std::max keeps a one-pixel side from dividing by zero. For width 37, x 18 gives 18
      // * 255 / 36 = 127.
      image.pixels.push_back(static_cast<unsigned char>(x * 255 / std::max(width - 1, 1)));
      image.pixels.push_back(static_cast<unsigned char>(y * 255 / std::max(height - 1, 1)));
      image.pixels.push_back(128);
      // Only a four-channel picture gets an alpha byte, fixed at 200, so tests can see that it
      // survives.
      if (channels == 4) image.pixels.push_back(200);
    }
  }
  return image;
}

Image solid(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
  Image image{.pixelWidth = width,
              .pixelHeight = height,
              .channels = 3,
              .scale = 1.0,
              .pixels = std::vector<unsigned char>(static_cast<std::size_t>(width) * height * 3)};
  // Steps one pixel, three bytes, at a time; the vector was sized width * height * 3, so every
  // step has all three bytes.
  for (std::size_t i = 0; i < image.pixels.size(); i += 3) {
    image.pixels[i] = r;
    image.pixels[i + 1] = g;
    image.pixels[i + 2] = b;
  }
  return image;
}

Image pixelsOf(int width, int height, int channels, std::vector<unsigned char> pixels) {
  return Image{.pixelWidth = width,
               .pixelHeight = height,
               .channels = channels,
               .scale = 1.0,
               .pixels = std::move(pixels)};
}

std::string encodePng(const Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.pixelWidth);
  png.height = static_cast<png_uint_32>(image.pixelHeight);
  png.format = image.hasAlpha() ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // Called with no buffer, the write only reports in size how many bytes the PNG needs; a row
  // stride of 0 lets libpng derive the stride from width and format.
  EXPECT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr));
  std::string bytes(size, '\0');
  EXPECT_TRUE(
      png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr));
  // The second call sets size to the bytes actually written, and the string is trimmed to that.
  bytes.resize(size);
  return bytes;
}

std::string encodeJpegOrFail(const Image& image) {
  auto jpeg = encodeJpeg(image, 0.8);
  EXPECT_TRUE(jpeg.has_value());
  // On failure the expectation is recorded and an empty string comes back, so the calling test
  // carries on and fails on that input.
  return jpeg.value_or("");
}

void putBigEndian32(std::string& bytes, std::size_t at, std::uint32_t value) {
  // Writes value most significant byte first, as PNG headers store it: byte i takes bits 31 - 8i
  // down to 24 - 8i.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// A valid small PNG whose header claims `width` x `height`; its data does not follow.
std::string pngClaiming(std::uint32_t width, std::uint32_t height, bool isInterlaced = false) {
  // A real 2 x 2 file supplies a valid signature, chunk layout and image data for the patched
  // header to sit on.
  std::string png = encodePng(solid(2, 2, 1, 2, 3));
  putBigEndian32(png, 16, width);  // IHDR data starts after signature (8), length and type (8)
  putBigEndian32(png, 20, height);
  png[28] = isInterlaced ? 1 : 0;  // after bit depth, colour type, compression and filter
  // The checksum covers the chunk type (from offset 12) and its 13 data bytes, 17 in all, and is
  // stored right after them at 8 + 4 + 4 + 13 = 29, so the file is judged on its claimed size
  // rather than on a bad checksum.
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
  putBigEndian32(png, 29, static_cast<std::uint32_t>(crc));
  return png;
}

std::string jpegClaiming(std::uint16_t width, std::uint16_t height) {
  std::string jpeg = encodeJpegOrFail(solid(16, 16, 1, 2, 3));
  // The two length bytes and one precision byte follow the FF C0 marker, so height sits at offsets
  // 5 and 6 and width at 7 and 8, high byte first.
  const auto sof = jpeg.find("\xFF\xC0");
  EXPECT_NE(sof, std::string::npos);
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width);
  return jpeg;
}

// How print software stores a CMYK JPEG: its inks as YCCK or as plain CMYK, and with an Adobe
// segment (inks stored as 255 minus them) or without (inks as they are).
struct CmykLayout {
  const char* name;
  // The colour space libjpeg writes the four inks in, JCS_YCCK or JCS_CMYK.
  J_COLOR_SPACE stored;
  // When set, the Adobe segment is written and the ink bytes are inverted before writing.
  bool hasAdobeSegment;
};

// A 32 x 32 picture: red ink on the left half, half-strength black on the right.
std::string cmykJpeg(const CmykLayout& layout) {
  constexpr int kSide = 32;
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows buffer itself; it is released with free once the bytes are copied
  // into the string.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = kSide;
  info.image_height = kSide;
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  // jpeg_set_defaults reads in_color_space, so that must be set first, and it resets the stored
  // colour space, so jpeg_set_colorspace must come after it.
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, layout.stored);
  info.write_Adobe_marker = layout.hasAdobeSegment ? TRUE : FALSE;
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(kSide * 4);
  for (int x = 0; x < kSide; ++x) {
    // Inks in C, M, Y, K order: full magenta and yellow for x below 16 make red, and K of 128 on
    // the right makes a grey of about 127.
    const unsigned char inks[4] = {0, static_cast<unsigned char>(x < kSide / 2 ? 255 : 0),
                                   static_cast<unsigned char>(x < kSide / 2 ? 255 : 0),
                                   static_cast<unsigned char>(x < kSide / 2 ? 0 : 128)};
    for (int c = 0; c < 4; ++c) {
      row[x * 4 + c] = layout.hasAdobeSegment ? static_cast<unsigned char>(255 - inks[c]) : inks[c];
    }
  }
  // Every scanline is the same, so the one row is written 32 times.
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string jpeg(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return jpeg;
}

TEST(ImageDecoderTest, CmykJpegsAreReadAsRgb) {
  const CmykLayout layouts[] = {
      {"YCCK, Adobe", JCS_YCCK, true},
      {"CMYK, Adobe", JCS_CMYK, true},
      {"CMYK without an Adobe segment", JCS_CMYK, false},
  };
  for (const auto& layout : layouts) {
    const std::string jpeg = cmykJpeg(layout);
    // 0 reads at full size; 16 asks for the smallest scale that keeps a 16-pixel long side, half
    // of 32.
    for (int minimumLongSide : {0, 16}) {
      const auto decoded = decodeImage(jpeg, {.minimumLongSide = minimumLongSide});
      ASSERT_TRUE(decoded.has_value()) << layout.name << ": " << decoded.error();
      const int side = minimumLongSide == 0 ? 32 : 16;
      ASSERT_EQ(decoded->pixelWidth, side) << layout.name;
      ASSERT_EQ(decoded->pixelHeight, side);
      ASSERT_EQ(decoded->channels, 3);
      ASSERT_EQ(decoded->pixels.size(), static_cast<std::size_t>(side * side * 3));
      struct Expected {
        int x;
        int rgb[3];
      };
      for (const Expected& expected :
           {Expected{side / 8, {255, 0, 0}}, Expected{side - 1 - side / 8, {127, 127, 127}}}) {
        const std::size_t at = (static_cast<std::size_t>(side / 2) * side + expected.x) * 3;
        for (int c = 0; c < 3; ++c) {
          // A tolerance of 12 allows for lossy compression and the conversion from inks to RGB.
          EXPECT_NEAR(decoded->pixels[at + c], expected.rgb[c], 12)
              << layout.name << ", x " << expected.x << ", channel " << c << ", scale "
              << minimumLongSide;
        }
      }
    }
  }
}

TEST(ImageDecoderTest, PngRoundTripsExactly) {
  for (int channels : {3, 4}) {
    const Image original = gradient(37, 21, channels);
    const auto decoded = decodeImage(encodePng(original));
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(decoded->pixelWidth, 37);
    EXPECT_EQ(decoded->pixelHeight, 21);
    EXPECT_EQ(decoded->channels, channels);
    EXPECT_EQ(decoded->scale, 1.0);
    // PNG is lossless, so every byte, alpha included, must come back unchanged.
    EXPECT_EQ(decoded->pixels, original.pixels);
  }
}

TEST(ImageDecoderTest, JpegDecodesAtFullSizeByDefault) {
  const auto decoded = decodeImage(encodeJpegOrFail(solid(400, 300, 200, 40, 90)));
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(decoded->pixelWidth, 400);
  EXPECT_EQ(decoded->pixelHeight, 300);
  EXPECT_EQ(decoded->channels, 3);
  // JPEG is lossy, so a solid colour need only come back within 3.
  EXPECT_NEAR(decoded->pixels[0], 200, 3);
  EXPECT_NEAR(decoded->pixels[1], 40, 3);
  EXPECT_NEAR(decoded->pixels[2], 90, 3);
}

TEST(ImageDecoderTest, LargeJpegDecodesAtTheSmallestScaleThatKeepsTheTarget) {
  const std::string jpeg = encodeJpegOrFail(solid(4000, 3000, 10, 20, 30));
  struct Case {
    int minimumLongSide;
    int width, height;
  };
  const Case cases[] = {
      {1200, 1500, 1125},  // 3/8; 1/4 would leave 1000
      {1000, 1000, 750},   // 1/4
      {100, 500, 375},     // 1/8 is the smallest there is
      {4000, 4000, 3000},  // nothing smaller keeps 4000
      {5000, 4000, 3000},  // never enlarged
  };
  for (const auto& c : cases) {
    const auto decoded = decodeImage(jpeg, {.minimumLongSide = c.minimumLongSide});
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(decoded->pixelWidth, c.width) << c.minimumLongSide;
    EXPECT_EQ(decoded->pixelHeight, c.height) << c.minimumLongSide;
    // Scale stays 1, so the width in points equals pixelWidth.
    EXPECT_EQ(decoded->width(), c.width) << "one pixel per point";
  }
}

TEST(ImageDecoderTest, LargePngIsAveragedOverBlocksWhileItIsRead) {
  for (int channels : {3, 4}) {
    const Image original = gradient(1290, 2796, channels);
    const auto reduced = decodeImage(encodePng(original), {.minimumLongSide = 1200});
    ASSERT_TRUE(reduced.has_value()) << reduced.error();
    EXPECT_EQ(reduced->pixelWidth, 645);  // 2 x 2 blocks: 1398 still reaches 1200
    EXPECT_EQ(reduced->pixelHeight, 1398);
    EXPECT_EQ(reduced->channels, channels);
    // drawImage to the same size gives the area-averaged reference, which the block read must
    // match to within one step per byte.
    const auto drawn = drawImage(original, 645, 1398);
    ASSERT_TRUE(drawn.has_value());
    ASSERT_EQ(reduced->pixels.size(), drawn->pixels.size());
    for (std::size_t i = 0; i < drawn->pixels.size(); ++i) {
      ASSERT_NEAR(reduced->pixels[i], drawn->pixels[i], 1) << "byte " << i;
    }
  }
}

TEST(ImageBlockAverageTest, AnImageInMemoryShrinksAsTheDecoderShrinksItsFile) {
  struct Case {
    int width, height, channels, minimumLongSide;
  };
  // Partial blocks at the right and bottom edges, alpha of every value, factors 2 to 4.
  const std::vector<Case> cases = {
      {1161, 2453, 3, 1200}, {1161, 2453, 4, 1200}, {301, 97, 4, 100}, {97, 301, 3, 75}};
  for (const Case& c : cases) {
    Image original = pixelsOf(c.width, c.height, c.channels, {});
    // A fixed-seed linear congruential sequence fills every byte, alpha included, with values that
    // repeat on each run; the top byte of the 32-bit state is taken because its low bits cycle
    // quickly.
    std::uint32_t state = 7;
    original.pixels.resize(static_cast<std::size_t>(c.width) * c.height * c.channels);
    for (auto& byte : original.pixels) {
      state = state * 1664525u + 1013904223u;
      byte = static_cast<unsigned char>(state >> 24);
    }
    // For 2453 and a target of 1200 the factor is 2, since halves keep 1226 while thirds keep only
    // 817.
    const int factor = wholeBlockFactor(std::max(c.width, c.height), c.minimumLongSide);
    ASSERT_GT(factor, 1) << c.width << " x " << c.height;
    const auto decoded = decodeImage(encodePng(original), {.minimumLongSide = c.minimumLongSide});
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    const Image averaged = averageBlocks(original, factor);
    EXPECT_EQ(averaged.pixelWidth, decoded->pixelWidth);
    EXPECT_EQ(averaged.pixelHeight, decoded->pixelHeight);
    // Exact equality: the decoder's averaging during the read and averageBlocks must round
    // identically, edge blocks and alpha weighting included.
    EXPECT_TRUE(averaged.pixels == decoded->pixels) << c.width << " x " << c.height;
  }
  // The factor must keep at least the target: 2399 / 2 leaves 1199, short of 1200, while 2400 / 2
  // is exactly 1200; a target of 0 never reduces.
  EXPECT_EQ(wholeBlockFactor(2399, 1200), 1);
  EXPECT_EQ(wholeBlockFactor(2400, 1200), 2);
  EXPECT_EQ(wholeBlockFactor(5000, 0), 1);
}

TEST(ImageDecoderTest, PngBlocksAtTheEdgesAverageWhatTheyCover) {
  // 5 x 3 in 2 x 2 blocks: the last column and row of blocks are partial.
  Image original = pixelsOf(5, 3, 3, std::vector<unsigned char>(5 * 3 * 3, 0));
  for (int x = 0; x < 5; ++x) original.pixels[(2 * 5 + x) * 3] = 90;  // bottom row red 90
  original.pixels[(0 * 5 + 4) * 3 + 1] = 100;                         // top-right green 100
  // A long side of 5 with target 2 allows blocks of 2 (5 / 2 keeps 2) but not 3 (5 / 3 keeps 1),
  // giving 3 x 2 blocks.
  const auto reduced = decodeImage(encodePng(original), {.minimumLongSide = 2});
  ASSERT_TRUE(reduced.has_value()) << reduced.error();
  ASSERT_EQ(reduced->pixelWidth, 3);
  ASSERT_EQ(reduced->pixelHeight, 2);
  // The top-right block covers only column 4 of rows 0 and 1, so its green is (100 + 0) / 2 = 50,
  // not 100 / 4; each bottom block covers only row 2, so its red stays 90.
  EXPECT_EQ(reduced->pixels, (std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 0, 50, 0,  //
                                                         90, 0, 0, 90, 0, 0, 90, 0, 0}));
}

TEST(ImageDecoderTest, PngBlocksWeighColourByAlpha) {
  const Image original = pixelsOf(2, 2, 4,
                                  {255, 0, 0, 0, 0, 0, 255, 255,  //
                                   0, 0, 255, 255, 255, 0, 0, 0});
  // The 2 x 2 picture becomes one pixel. Colour is weighted by alpha, so only the two opaque blue
  // pixels count and the red with alpha 0 adds nothing; alpha averages (0 + 255 + 255 + 0) / 4 =
  // 127.5, stored as 128.
  const auto reduced = decodeImage(encodePng(original), {.minimumLongSide = 1});
  ASSERT_TRUE(reduced.has_value()) << reduced.error();
  EXPECT_EQ(reduced->pixels, (std::vector<unsigned char>{0, 0, 255, 128}));
}

// `jpeg` with one byte of its baseline frame header changed: at `offset` after the segment's length
// (2: the sample precision), or the frame marker's own type (offset -1).
std::string withFrameByte(std::string jpeg, int offset, unsigned char value) {
  const auto sof = jpeg.find("\xFF\xC0");
  EXPECT_NE(sof, std::string::npos);
  // Offset 2 lands after the two length bytes, on the precision byte; offset -1 lands on the C0 of
  // the marker itself.
  jpeg[sof + 2 + offset] = static_cast<char>(value);
  return jpeg;
}

TEST(ImageDecoderTest, RefusesBadDataCleanly) {
  const std::string png = encodePng(gradient(64, 64, 3));
  // At 600 x 500 the picture is large enough for the block read at a target of 100, so its
  // truncation is met on that path too.
  const std::string largePng = encodePng(gradient(600, 500, 3));
  const std::string jpeg = encodeJpegOrFail(gradient(64, 64, 3));
  struct Case {
    const char* name;
    std::string data;
    ImageErrorCode code;
  };
  const Case cases[] = {
      {"empty", "", kImageNotAnImage},
      {"text", "hello, this is not a picture", kImageNotAnImage},
      {"gif", "GIF89a\x01\x00\x01\x00", kImageNotAnImage},
      {"png signature only", png.substr(0, 8), kImageDamaged},
      {"png cut in the header", png.substr(0, 20), kImageDamaged},
      {"png cut in the data", png.substr(0, png.size() / 2), kImageDamaged},
      {"large png cut in the data", largePng.substr(0, largePng.size() / 2), kImageDamaged},
      {"png 20000 x 20000", pngClaiming(20000, 20000), kImageTooLarge},
      {"png 100000 x 1001", pngClaiming(100000, 1001), kImageTooLarge},
      // Interlaced pictures are held whole: only small ones are read.
      {"interlaced png 10000 x 10000", pngClaiming(10000, 10000, true), kImageTooLarge},
      {"interlaced png 4000 x 4000, its data missing", pngClaiming(4000, 4000, true),
       kImageDamaged},
      {"png with a bad header checksum",
       [&] {
         std::string bad = png;
         // Flips a bit of the width without updating the header checksum.
         bad[17] ^= 1;
         return bad;
       }(),
       kImageDamaged},
      {"jpeg signature only", jpeg.substr(0, 3), kImageDamaged},
      {"jpeg cut in the data", jpeg.substr(0, jpeg.size() / 2), kImageDamaged},
      {"jpeg 20000 x 20000", jpegClaiming(20000, 20000), kImageTooLarge},
      // Well-formed files in forms the decoder lacks: not damaged.
      {"jpeg of 12-bit samples", withFrameByte(jpeg, 2, 12), kImageUnsupported},
      {"lossless jpeg", withFrameByte(jpeg, -1, 0xC3), kImageUnsupported},
  };
  for (const auto& c : cases) {
    // Read whole and, where it is large enough, in blocks.
    const auto blocks = decodeImage(c.data, {.minimumLongSide = 100});
    ASSERT_FALSE(blocks.has_value()) << c.name;
    EXPECT_EQ(blocks.error().code, c.code) << c.name << ": " << blocks.error();
    const auto decoded = decodeImage(c.data);
    ASSERT_FALSE(decoded.has_value()) << c.name;
    EXPECT_EQ(decoded.error().domain, kImageErrorDomain) << c.name;
    EXPECT_EQ(decoded.error().code, c.code) << c.name << ": " << decoded.error();
    EXPECT_FALSE(decoded.error().description.empty()) << c.name;
    // Descriptions of errors other than damage must not call the file damaged, so the codes and
    // their wording agree.
    if (c.code != kImageDamaged) {
      EXPECT_EQ(decoded.error().description.find("damaged"), std::string::npos)
          << c.name << ": " << decoded.error();
    }
  }
}

TEST(ImageDecoderTest, EveryTruncationIsRefusedOrDecoded) {
  for (const std::string& file :
       {encodePng(gradient(24, 24, 4)), encodeJpegOrFail(gradient(24, 24, 3))}) {
    // Every prefix, from empty to one byte short of whole, is tried on the full and the reduced
    // path; each must either fail or give a buffer whose size matches its dimensions.
    for (std::size_t length = 0; length < file.size(); ++length) {
      for (int minimumLongSide : {0, 5}) {
        const auto decoded = decodeImage(std::string_view(file).substr(0, length),
                                         {.minimumLongSide = minimumLongSide});
        if (decoded) {
          EXPECT_EQ(decoded->pixels.size(), static_cast<std::size_t>(decoded->pixelWidth) *
                                                decoded->pixelHeight * decoded->channels);
        }
      }
    }
  }
}

TEST(ImageDrawingTest, DrawsAtTheNewSizeInPointsAndScale) {
  Image image = gradient(1080, 1920, 3);
  // 1080 x 1920 shrunk by 0.625 gives 675 x 1200.
  const auto drawn = drawImage(image, 675.0, 1200.0);
  ASSERT_TRUE(drawn.has_value()) << drawn.error();
  EXPECT_EQ(drawn->pixelWidth, 675);
  EXPECT_EQ(drawn->pixelHeight, 1200);
  EXPECT_EQ(drawn->width(), 675.0);
  EXPECT_EQ(drawn->pixels.size(), 675u * 1200u * 3u);
  // The gradient survives: dark at the top-left, bright red at the right, bright green below.
  const auto at = [&](int x, int y, int c) { return drawn->pixels[(y * 675 + x) * 3 + c]; };
  EXPECT_LT(at(0, 0, 0), 8);
  EXPECT_GT(at(674, 0, 0), 247);
  EXPECT_GT(at(0, 1199, 1), 247);
  // The centre column, 337 of 675, lies at about half of the red ramp, so near 127; blue was a
  // flat 128 and must stay within 1.
  EXPECT_NEAR(at(337, 600, 0), 127, 3);
  EXPECT_NEAR(at(337, 600, 2), 128, 1);

  image.scale = 2.0;  // 540 x 960 points
  // Sizes are in points: 270 points at scale 2 are 540 pixels, and the scale carries over.
  const auto retina = drawImage(image, 270.0, 480.0);
  ASSERT_TRUE(retina.has_value());
  EXPECT_EQ(retina->pixelWidth, 540);
  EXPECT_EQ(retina->scale, 2.0);
  EXPECT_EQ(retina->width(), 270.0);
}

TEST(ImageDrawingTest, FractionalSizesRoundUpButNotForNoise) {
  const Image image = gradient(1290, 2796, 3);
  const double ratio = 1200.0 / 2796.0;
  const auto drawn = drawImage(image, 1290 * ratio, 2796 * ratio);  // 553.65 x 1200
  ASSERT_TRUE(drawn.has_value());
  // 1290 * 1200 / 2796 is about 553.65, which rounds up to 554 so no covered pixel is lost.
  EXPECT_EQ(drawn->pixelWidth, 554);
  EXPECT_EQ(drawn->pixelHeight, 1200);
  // Values a hair off a whole number snap to it: 600.0000000001 gives 600, not 601, and
  // 1199.9999999999 gives 1200.
  const auto noisy = drawImage(image, 600.0000000001, 1199.9999999999);
  ASSERT_TRUE(noisy.has_value());
  EXPECT_EQ(noisy->pixelWidth, 600);
  EXPECT_EQ(noisy->pixelHeight, 1200);
}

TEST(ImageDrawingTest, ShrinkingAveragesTheCoveredArea) {
  // 2 x 2 blocks become one pixel each.
  const Image blocks = pixelsOf(4, 2, 3, {0,   0, 0, 100, 0, 0, 10, 10, 10, 30, 30, 30,  //
                                          200, 0, 0, 100, 0, 0, 50, 50, 50, 70, 70, 70});
  const auto halved = drawImage(blocks, 2, 1);
  ASSERT_TRUE(halved.has_value());
  // The left block's reds 0, 100, 200 and 100 average to 100; the right block's greys 10, 30, 50
  // and 70 average to 40.
  EXPECT_EQ(halved->pixels, (std::vector<unsigned char>{100, 0, 0, 40, 40, 40}));

  // Three pixels into two: the middle one is shared half and half.
  const Image three = pixelsOf(3, 1, 3, {0, 0, 0, 90, 90, 90, 255, 255, 255});
  const auto shrunk = drawImage(three, 2, 1);
  ASSERT_TRUE(shrunk.has_value());
  // (0 * 1 + 90 * 0.5) / 1.5 = 30 and (90 * 0.5 + 255 * 1) / 1.5 = 200.
  EXPECT_EQ(shrunk->pixels, (std::vector<unsigned char>{30, 30, 30, 200, 200, 200}));
}

TEST(ImageDrawingTest, TransparentPixelsDoNotBleedTheirColour) {
  const Image image = pixelsOf(2, 1, 4, {255, 0, 0, 0, 0, 0, 255, 255});
  const auto drawn = drawImage(image, 1, 1);
  ASSERT_TRUE(drawn.has_value());
  // Averaging a transparent red with an opaque blue gives pure blue, since colour is weighted by
  // alpha, and alpha (0 + 255) / 2 = 127.5 rounds to 128.
  EXPECT_EQ(drawn->pixels, (std::vector<unsigned char>{0, 0, 255, 128}));
}

TEST(ImageDrawingTest, KeepsTransparency) {
  Image image = gradient(8, 8, 4);
  const auto drawn = drawImage(image, 4, 4);
  ASSERT_TRUE(drawn.has_value());
  EXPECT_EQ(drawn->channels, 4);
  // Every source alpha is 200, so any average of them keeps 200.
  EXPECT_EQ(drawn->pixels[3], 200);
}

TEST(ImageDrawingTest, RefusesAnImageWhosePixelsDoNotMatchItsSize) {
  Image broken = solid(100, 100, 1, 2, 3);
  // 100 bytes against the 100 * 100 * 3 = 30000 that the size calls for.
  broken.pixels.resize(100);
  const auto drawn = drawImage(broken, 50, 50);
  ASSERT_FALSE(drawn.has_value());
  EXPECT_EQ(drawn.error().code, kImageBadSize);
}

TEST(ImageDrawingTest, RefusesImpossibleSizes) {
  const Image image = solid(10, 10, 1, 2, 3);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Zero, negative, NaN, too large for any int, and 20000 x 20000 are each refused with
  // kImageBadSize.
  const double sizes[][2] = {{0, 10}, {10, -1}, {nan, 10}, {10, 1e300}, {20000, 20000}};
  for (const auto& size : sizes) {
    const auto drawn = drawImage(image, size[0], size[1]);
    ASSERT_FALSE(drawn.has_value()) << size[0] << " x " << size[1];
    EXPECT_EQ(drawn.error().code, kImageBadSize);
  }
}

TEST(ImageEncoderTest, EncodesRgbAndRgbaAsJpeg) {
  for (int channels : {3, 4}) {
    // Four-channel input is accepted too; only the decoded size is checked, as a JPEG keeps no
    // alpha.
    const auto jpeg = encodeJpeg(gradient(120, 80, channels), 0.8);
    ASSERT_TRUE(jpeg.has_value()) << jpeg.error();
    // Every JPEG opens with the start-of-image marker FF D8, followed by the FF of the next
    // marker.
    ASSERT_TRUE(jpeg->starts_with("\xFF\xD8\xFF"));
    const auto decoded = decodeImage(*jpeg);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->pixelWidth, 120);
    EXPECT_EQ(decoded->pixelHeight, 80);
  }
}

TEST(ImageEncoderTest, HigherQualityGivesALargerFile) {
  const Image image = gradient(300, 300, 3);
  const auto low = encodeJpeg(image, 0.2);
  const auto high = encodeJpeg(image, 0.95);
  ASSERT_TRUE(low && high);
  // A quality of 0.95 keeps more detail than 0.2, and so more bytes.
  EXPECT_LT(low->size(), high->size());
}

TEST(ImageEncoderTest, RefusesAnEmptyOrInconsistentImage) {
  Image broken = solid(4, 4, 1, 2, 3);
  broken.pixels.pop_back();
  // A default Image has no pixels; the other image is one byte short of 4 * 4 * 3 = 48.
  EXPECT_FALSE(encodeJpeg(Image{}, 0.8).has_value());
  EXPECT_FALSE(encodeJpeg(broken, 0.8).has_value());
}

}  // namespace
}  // namespace lumeno::platform
