// `lumeno ocr` on committed screenshots: the real client (shrunk to 1200 points, JPEG upload,
// polling) against the embedded read service, through the transcript rules, compared with the
// fixtures' truth files.

#include <gtest/gtest.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_contents.h"
#include "platform/image_decoder.h"

namespace {

// Each fixture is a screenshot `<name>.png` with a truth file `<name>.json` beside it, whose
// "lines" array holds the expected transcript, one speaker-labelled line per entry.
const std::string kFixtures = std::string(LUMENO_SOURCE_DIR) + "/tests/fixtures/screenshots/";

// exitCode stays -1 when the pipe cannot be opened or the process did not exit normally; lines
// holds standard output split on newlines.
struct CommandRun {
  int exitCode = -1;
  std::vector<std::string> lines;
};

// The arguments reach the shell as they stand, so several space-separated paths become several
// inputs, which the crop test relies on.
CommandRun runOcr(const std::string& arguments) {
  unsetenv("LUMENO_OCR_ENDPOINT");  // the embedded service, whatever the caller's environment
  const std::string command = std::string(LUMENO_BINARY_DIR) + "/lumeno ocr " + arguments;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string output;
  char buffer[4096];
  // Reads until fread returns 0, so the whole of standard output is gathered before pclose waits
  // for the process; standard error is not captured.
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = pclose(pipe);
  // A process ended by a signal is reported as -1, which then fails the exit-code assertions.
  CommandRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}};
  std::istringstream stream(output);
  // getline drops each newline and still yields a last line that has none; empty output gives no
  // lines.
  for (std::string line; std::getline(stream, line);) run.lines.push_back(line);
  return run;
}

// A missing or malformed truth file makes parse throw, and the test fails with that exception.
nlohmann::json truth(const std::string& name) {
  std::ifstream file(kFixtures + name + ".json");
  return nlohmann::json::parse(file);
}

// Strips one speaker label so texts can be compared whoever they are given to, e.g. "guy: Loud and
// amazing" becomes "Loud and amazing".
std::string withoutSpeaker(const std::string& line) {
  for (const std::string prefix : {"girl: ", "guy: "})
    if (line.starts_with(prefix)) return line.substr(prefix.size());
  return line;
}

// Whole-line equality: a line that only contains the text does not count.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(OcrEndToEndTest, ChatScreenshotsComeOutWithTheRightSpeakers) {
  for (const std::string name : {"chat-light-blue", "chat-green-dark", "chat-dating-pink"}) {
    const CommandRun run = runOcr("--reply " + kFixtures + name + ".png");
    ASSERT_EQ(run.exitCode, 0) << name;
    const auto expected = truth(name)["lines"].get<std::vector<std::string>>();

    std::size_t exact = 0;
    for (const std::string& line : expected) exact += contains(run.lines, line);
    // 90% in integers: with 20 expected lines, 18 exact ones give 180 >= 180 and pass, while 17
    // fail.
    EXPECT_GE(exact * 10, expected.size() * 9) << name << ": at least 90% of lines exact";

    for (const std::string& line : run.lines) {
      EXPECT_TRUE(line.starts_with("girl: ") || line.starts_with("guy: ")) << name << ": " << line;
      // A message read right is never given to the wrong speaker.
      for (const std::string& want : expected) {
        // When the text matches an expected line's text, the full line, label included, must equal
        // it, so right text under the wrong speaker fails.
        if (withoutSpeaker(want) == withoutSpeaker(line)) {
          EXPECT_EQ(line, want) << name;
        }
      }
    }
  }
}

// Rows [top, bottom) of `image` written to `path` as a PNG.
void writeRows(const lumeno::platform::Image& image, int top, int bottom, const std::string& path) {
  // The simplified libpng API needs a zeroed png_image with version set; PNG_FORMAT_RGBA or RGB
  // has to match image.channels for rowBytes to be the real stride.
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.pixelWidth);
  png.height = static_cast<png_uint_32>(bottom - top);
  png.format = image.hasAlpha() ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // Row stride in bytes; a 1080-pixel RGB row is 3240 bytes, so top 864 starts writing at byte 864
  // * 3240.
  const std::size_t rowBytes = static_cast<std::size_t>(image.pixelWidth) * image.channels;
  ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data() + top * rowBytes,
                                      0, nullptr))
      << png.message;
}

TEST(OcrEndToEndTest, TwoOverlappingCropsOfAScreenshotReadAsTheScreenshot) {
  // mkdtemp fills in the Xs in place, so the template must be a writable array.
  char folder[] = "/tmp/lumeno-crops-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  // The second is large enough to be averaged over 2 x 2 blocks when it is decoded.
  for (const std::string name : {"chat-light-blue", "app-blue-light"}) {
    const auto data = lumeno::platform::readFileContents(kFixtures + name + ".png", 1 << 26);
    ASSERT_TRUE(data.has_value());
    const auto whole = lumeno::platform::decodeImage(*data);
    ASSERT_TRUE(whole.has_value());
    const std::string earlier = std::string(folder) + "/" + name + "-top.png";
    const std::string later = std::string(folder) + "/" + name + "-bottom.png";
    // Integer cuts at 60% and 40% overlap by a fifth: for 2160 rows, 0 to 1296 and 864 to 2160,
    // sharing 432 rows.
    writeRows(*whole, 0, whole->pixelHeight * 6 / 10, earlier);
    writeRows(*whole, whole->pixelHeight * 4 / 10, whole->pixelHeight, later);
    for (const std::string mode : {"--reply", "--reply --bubbles"}) {
      const CommandRun one = runOcr(mode + " " + kFixtures + name + ".png");
      const CommandRun two = runOcr(mode + " " + earlier + " " + later);
      ASSERT_EQ(one.exitCode, 0) << name << " " << mode;
      ASSERT_EQ(two.exitCode, 0) << name << " " << mode;
      // More than three lines keeps two empty or failed reads from passing as equal.
      EXPECT_GT(one.lines.size(), 3u) << name << " " << mode;
      EXPECT_EQ(two.lines, one.lines) << name << " " << mode;
    }
    std::remove(earlier.c_str());
    std::remove(later.c_str());
  }
  // rmdir only removes an empty folder, so both crops must be removed first.
  rmdir(folder);
}

TEST(OcrEndToEndTest, ProfileKeepsTheBioAndDropsTheAppChrome) {
  const CommandRun run = runOcr(kFixtures + "bio-light.png");
  ASSERT_EQ(run.exitCode, 0);
  const auto expected = truth("bio-light")["lines"].get<std::vector<std::string>>();
  std::size_t exact = 0;
  for (const std::string& line : expected) exact += contains(run.lines, line);
  EXPECT_GE(exact * 10, expected.size() * 9);
  // Each chrome text is checked as an exact output line.
  for (const std::string chrome : {"Edit profile", "Share profile", "12 km", "Straight", "9:41"})
    EXPECT_FALSE(contains(run.lines, chrome)) << chrome;
}

}  // namespace
