// The OCR client's image step (decode, shrink to 1200 points, JPEG at quality 80) for a phone
// screenshot and a camera photo, next to vipsthumbnail doing the same job when it is installed.
// vipsthumbnail's time per picture leaves out its process start-up (a run of 9 pictures against a
// run of 1), so "ratio" compares the image work alone; "cpu_ratio" compares the CPU time both
// spend (steadier on a busy machine; it counts vipsthumbnail's worker threads too).

#include <benchmark/benchmark.h>
#include <png.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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

// Wall-clock and CPU time of one run. On a busy machine CPU time is the steadier figure; it
// counts every thread, so vipsthumbnail's parallel work is not hidden.
struct Cost {
  double wallMs = 0;
  double cpuMs = 0;
};

double toMs(const timeval& t) {
  return t.tv_sec * 1e3 + t.tv_usec / 1e3;
}

double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// One vipsthumbnail process doing the same job for `copies` copies of `input`; nothing when it
// cannot run.
std::optional<Cost> runVipsthumbnail(const std::filesystem::path& input, int copies = 1) {
  const std::string in = input.string();
  const std::string out = (input.parent_path() / "%s-vips.jpg[Q=80]").string();
  std::vector<const char*> argv = {"vipsthumbnail"};
  for (int i = 0; i < copies; ++i) argv.push_back(in.c_str());
  for (const char* option : {"--size", "1200x1200", "-o"}) argv.push_back(option);
  argv.push_back(out.c_str());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "vipsthumbnail", nullptr, nullptr, const_cast<char**>(argv.data()),
                   environ) != 0) {
    return std::nullopt;
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return Cost{
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
      toMs(usage.ru_utime) + toMs(usage.ru_stime)};
}

Cost ourImageStep(const std::string& bytes) {
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = processCpuMs();
  benchmark::DoNotOptimize(imageStep(bytes));
  return {
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
      processCpuMs() - cpuStart};
}

// Median wall and CPU time of `runs` runs.
Cost medianCost(auto&& once, int runs) {
  std::vector<double> walls, cpus;
  for (int i = 0; i < runs; ++i) {
    const Cost cost = once();
    walls.push_back(cost.wallMs);
    cpus.push_back(cost.cpuMs);
  }
  std::nth_element(walls.begin(), walls.begin() + runs / 2, walls.end());
  std::nth_element(cpus.begin(), cpus.begin() + runs / 2, cpus.end());
  return {walls[runs / 2], cpus[runs / 2]};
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
  if (!runVipsthumbnail(input)) {
    state.SkipWithError("vipsthumbnail is not installed (apt-get install libvips-tools)");
    return;
  }
  for (auto _ : state) runVipsthumbnail(input);

  // Per picture without the process start-up: one process doing 9 pictures against one doing 1.
  constexpr int kRuns = 5;
  constexpr int kCopies = 9;
  const auto vipsCost = [&](int copies) {
    return medianCost([&] { return runVipsthumbnail(input, copies).value_or(Cost{}); }, kRuns);
  };
  const Cost single = vipsCost(1);
  const Cost batch = vipsCost(kCopies);
  const Cost perPicture{(batch.wallMs - single.wallMs) / (kCopies - 1),
                        (batch.cpuMs - single.cpuMs) / (kCopies - 1)};
  const std::string& bytes = samples().bytes(isCamera);
  const Cost ours = medianCost([&] { return ourImageStep(bytes); }, kRuns);

  state.counters["lumeno_ms"] = ours.wallMs;
  state.counters["lumeno_cpu_ms"] = ours.cpuMs;
  state.counters["vips_process_ms"] = single.wallMs;
  state.counters["vips_ms"] = perPicture.wallMs;
  state.counters["vips_cpu_ms"] = perPicture.cpuMs;
  state.counters["ratio"] = ours.wallMs / perPicture.wallMs;
  state.counters["cpu_ratio"] = ours.cpuMs / perPicture.cpuMs;
}
BENCHMARK(BM_Vipsthumbnail)->ArgName("camera")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumeno::ocr
