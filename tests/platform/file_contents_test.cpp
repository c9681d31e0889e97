/*
 * Checks readFileContents, which reads a whole file as bytes within a size limit. A file of
 * exactly the limit is read, and a file one byte larger is refused. A device with no size is read
 * only until it passes the limit. Directories and missing files give typed errors whose messages
 * quote the path.
 */
#include "platform/file_contents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace lumeno::platform {
namespace {

namespace fs = std::filesystem;

// Built piece by piece: g++ 12 warns wrongly (-Wrestrict) about chains of "+" on short strings.
std::string quoted(const fs::path& path) {
  // Gives the path wrapped in double quotes, the form used in the error messages.
  std::string text = "\"";
  text += path.string();
  text += '"';
  return text;
}

class FileContentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program's own data folder (tests/test_main.cpp) keeps this apart from other runs.
    dir_ = fs::path(std::getenv("LUMENO_HOME")) / "file-contents";
    // Each test starts from a fresh folder, which TearDown removes again.
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const std::string& name, const std::string& bytes) {
    const auto file = dir_ / name;
    // Writing in binary mode keeps the 0xff bytes exactly as given.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

  fs::path dir_;
};

TEST_F(FileContentsTest, LimitAllowsExactlyItsSize) {
  struct Case {
    std::size_t bytes;
    bool isRead;
  };
  for (const Case c :
       {Case{0, true}, Case{99, true}, Case{100, true}, Case{101, false}, Case{70000, false}}) {
    const std::string bytes(c.bytes, '\xff');
    // Naming each file after its size keeps the cases in separate files.
    const auto file = write(std::to_string(c.bytes) + ".bin", bytes);
    auto read = readFileContents(file, 100);
    if (c.isRead) {
      ASSERT_TRUE(read) << c.bytes << ": " << read.error();
      // The 0xff bytes must come back unchanged, so nothing is decoded as text.
      EXPECT_EQ(*read, bytes);
    } else {
      ASSERT_FALSE(read) << c.bytes;
      EXPECT_EQ(read.error().code, static_cast<int>(FileError::tooLarge));
      EXPECT_EQ(read.error().description, quoted(file) + " is larger than 100 bytes");
    }
  }
}

// A device has no size to look at first: it is read up to one byte past the limit.
TEST_F(FileContentsTest, EndlessDeviceIsTooLarge) {
  // Reading stops just past the limit, so even /dev/zero, which never ends, ends in an error for a
  // limit of 1 byte as for one of 3 MiB.
  for (std::size_t limit : {std::size_t{1}, std::size_t{65536}, std::size_t{3 * 1024 * 1024}}) {
    auto read = readFileContents("/dev/zero", limit);
    ASSERT_FALSE(read) << limit;
    EXPECT_EQ(read.error().code, static_cast<int>(FileError::tooLarge));
  }
  auto read = readFileContents("/dev/zero", 3 * 1024 * 1024);
  // A limit of 3 * 1024 * 1024 is stated as "3 MiB", while a limit of 100 appeared as "100 bytes".
  EXPECT_EQ(read.error().description, "\"/dev/zero\" is larger than 3 MiB");
}

TEST_F(FileContentsTest, DirectoriesAndMissingFilesAreErrors) {
  auto directory = readFileContents(dir_, 100);
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().domain, kFileErrorDomain);
  EXPECT_EQ(directory.error().code, static_cast<int>(FileError::isDirectory));
  // A directory gets its own error, apart from unreadable files.
  EXPECT_EQ(directory.error().description, quoted(dir_) + " is a directory");

  auto missing = readFileContents(dir_ / "missing", 100);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, static_cast<int>(FileError::unreadable));
  // The system's error text follows the quoted path.
  EXPECT_EQ(missing.error().description,
            quoted(dir_ / "missing") + " cannot be read: No such file or directory");
}

}  // namespace
}  // namespace lumeno::platform
