// The OCR client's image step (decode, shrink to 1200 points, JPEG at quality 80) for a phone
// screenshot and a camera photo, next to vipsthumbnail doing the same job when it is installed.
// vipsthumbnail runs as a process, so its start-up time is measured on a tiny image and also
// shown; "ratio" compares our in-process time with vipsthumbnail's whole run.

#include <benchmark/benchmark.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "ocr/image_recognition.h"
#include "platform/image_decoder.h"
#include "platform/image_encoder.h"

extern char** environ;

namespace lumeno::ocr {
namespace {

using platform::Image;

std::string encodePng(const Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.pixelWidth);
  png.height = static_cast<png_uint_32>(image.pixelHeight);
  png.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr);
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr)) {
    throw std::runtime_error("cannot write the PNG");
  }
  bytes.resize(size);
  return bytes;
}

// A chat screenshot: flat background, coloured bubbles, rows of glyph-like specks.
std::string screenshotPng() {
  const int width = 1290, height = 2796;
  Image image{
      .pixelWidth = width,
      .pixelHeight = height,
      .channels = 3,
      .scale = 1,
      .pixels = std::vector<unsigned char>(static_cast<std::size_t>(width) * height * 3, 246)};
  std::mt19937 random(7);
  auto fill = [&](int x0, int y0, int x1, int y1, unsigned char r, unsigned char g,
                  unsigned char b) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        unsigned char* p = &image.pixels[(static_cast<std::size_t>(y) * width + x) * 3];
        p[0] = r, p[1] = g, p[2] = b;
      }
    }
  };
  for (int top = 300, i = 0; top + 220 < height - 300; top += 260, ++i) {
    const bool isRight = i % 2 == 1;
    const int bubbleWidth = 500 + static_cast<int>(random() % 500);
    const int left = isRight ? width - 60 - bubbleWidth : 60;
    isRight ? fill(left, top, left + bubbleWidth, top + 200, 10, 132, 255)
            : fill(left, top, left + bubbleWidth, top + 200, 229, 229, 234);
    for (int row = 0; row < 3; ++row) {
      for (int x = left + 30; x < left + bubbleWidth - 30; x += 22) {
        if (random() % 6 == 0) continue;  // spaces between words
        const unsigned char ink = isRight ? 255 : 20;
        fill(x, top + 30 + row * 55, x + 14, top + 70 + row * 55, ink, ink, ink);
      }
    }
  }
  return encodePng(image);
}

// A camera photo: smooth light with sensor noise, JPEG at quality 92.
std::string cameraJpeg() {
  const int width = 4032, height = 3024;
  Image image{.pixelWidth = width,
              .pixelHeight = height,
              .channels = 3,
              .scale = 1,
              .pixels = std::vector<unsigned char>(static_cast<std::size_t>(width) * height * 3)};
  std::mt19937 random(11);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &image.pixels[(static_cast<std::size_t>(y) * width + x) * 3];
      const int noise = static_cast<int>(random() % 24);
      p[0] = static_cast<unsigned char>(std::min(255, x * 200 / width + noise));
      p[1] = static_cast<unsigned char>(std::min(255, y * 180 / height + noise));
      p[2] = static_cast<unsigned char>(std::min(255, 90 + (x + y) % 97 + noise));
    }
  }
  return platform::encodeJpeg(image, 0.92).value();
}

// Decode at a size that still leaves 1200 points, shrink, encode: what `lumeno ocr` uploads.
std::string imageStep(const std::string& file) {
  auto image =
      platform::decodeImage(file, {.minimumLongSide = static_cast<int>(kLargestImageSide)});
  auto shrunk = ImageRecognition::resizeImage(std::move(image.value()), kLargestImageSide);
  return platform::encodeJpeg(shrunk.value(), kUploadJpegQuality).value();
}

// The inputs, written to temporary files for vipsthumbnail; removed when the program ends.
struct Samples {
  std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("lumeno-bench-" + std::to_string(getpid()));
  std::string screenshot = screenshotPng();
  std::string photo = cameraJpeg();

  Samples() {
    std::filesystem::create_directories(directory);
    std::ofstream(directory / "screenshot.png", std::ios::binary) << screenshot;
    std::ofstream(directory / "photo.jpg", std::ios::binary) << photo;
    const Image dot{.pixelWidth = 8,
                    .pixelHeight = 8,
                    .channels = 3,
                    .scale = 1,
                    .pixels = std::vector<unsigned char>(8 * 8 * 3, 128)};
    std::ofstream(directory / "tiny.png", std::ios::binary) << encodePng(dot);
  }
  ~Samples() { std::filesystem::remove_all(directory); }

  const std::string& bytes(bool isCamera) const { return isCamera ? photo : screenshot; }
  std::filesystem::path path(bool isCamera) const {
    return directory / (isCamera ? "photo.jpg" : "screenshot.png");
  }
};

const Samples& samples() {
  static const Samples instance;
  return instance;
}

bool runVipsthumbnail(const std::filesystem::path& input, const std::filesystem::path& output) {
  const std::string in = input.string();
  const std::string out = output.string() + "[Q=80]";
  const char* argv[] = {"vipsthumbnail", in.c_str(), "--size", "1200x1200", "-o",
                        out.c_str(),     nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "vipsthumbnail", nullptr, nullptr, const_cast<char**>(argv), environ) !=
      0) {
    return false;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double millisecondsOf(auto&& work, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
  return times[runs / 2];
}

void BM_ImageStep(benchmark::State& state) {
  const std::string& input = samples().bytes(state.range(0) == 1);
  std::size_t uploaded = 0;
  for (auto _ : state) uploaded = imageStep(input).size();
  state.counters["upload_KiB"] = static_cast<double>(uploaded) / 1024;
}
BENCHMARK(BM_ImageStep)->ArgName("camera")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Vipsthumbnail(benchmark::State& state) {
  const bool isCamera = state.range(0) == 1;
  const auto input = samples().path(isCamera);
  const auto output = samples().directory / "vips.jpg";
  if (!runVipsthumbnail(input, output)) {
    state.SkipWithError("vipsthumbnail is not installed (apt-get install libvips-tools)");
    return;
  }
  for (auto _ : state) runVipsthumbnail(input, output);

  const std::string& bytes = samples().bytes(isCamera);
  const double ours = millisecondsOf([&] { benchmark::DoNotOptimize(imageStep(bytes)); }, 5);
  const double vips = millisecondsOf([&] { runVipsthumbnail(input, output); }, 5);
  const double startup =
      millisecondsOf([&] { runVipsthumbnail(samples().directory / "tiny.png", output); }, 5);
  state.counters["lumeno_ms"] = ours;
  state.counters["vips_ms"] = vips;
  state.counters["vips_startup_ms"] = startup;
  state.counters["ratio"] = ours / vips;
}
BENCHMARK(BM_Vipsthumbnail)->ArgName("camera")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumeno::ocr
