// The commands that read a file named by the user read at most a bounded amount, and say in one
// line of their own what is wrong with it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/lumeno_process.h"

namespace lumeno::cli {
namespace {

TEST(InputFileTest, EndlessDevicesAndDirectoriesAreOneLineErrors) {
  const std::string directory = std::filesystem::temp_directory_path().string();
  struct Case {
    std::vector<std::string> words;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"ocr", "/dev/zero"},
       "",
       "lumeno ocr: cannot read the image: \"/dev/zero\" is larger than 20 MiB.\n"},
      {{"ocr", directory},
       "",
       "lumeno ocr: cannot read the image: \"" + directory + "\" is a directory.\n"},
      {{"ocr", "/no/such/image.png"},
       "",
       "lumeno ocr: cannot read the image: \"/no/such/image.png\" cannot be read: No such file or "
       "directory.\n"},
      {{"transcript", "--width", "1080", "/dev/zero"},
       "",
       "lumeno transcript: cannot read the OCR result: \"/dev/zero\" is larger than 16 MiB.\n"},
      {{"transcript", "--width", "1080", directory},
       "",
       "lumeno transcript: cannot read the OCR result: \"" + directory + "\" is a directory.\n"},
      {{"run", "--path", "Reply/Add Humor", "--host-text", "kept", "--screenshot", "/dev/zero"},
       "kept\n",
       "lumeno run: the screenshot cannot be used: \"/dev/zero\" is larger than 20 MiB.\n"},
      {{"run", "--path", "Reply/Add Humor", "--screenshot", directory},
       "\n",
       "lumeno run: the screenshot cannot be used: \"" + directory + "\" is a directory.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.front() + " " + c.words.back());
    // Far below what reading /dev/zero without a bound would take.
    const auto run = runLumeno(c.words, {}, 1024);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
}  // namespace lumeno::cli
