/*
 * Checks the defaults sub-command, which reads, writes and deletes keys of a named settings suite
 * kept under the data directory. Most tests call the command in this process, then open the same
 * suite through DefaultsStore to see what was stored. The last test runs the built binary as a
 * child process. Stored values are text, 64-bit integers or text lists, and read prints them in a
 * quoted, bracketed listing.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/command_output.h"
#include "fakes/scoped_environment.h"
#include "platform/defaults_store.h"

namespace lumeno::cli {

int runDefaultsCommand(Arguments& args);

namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

// Each test gets its own data directory through LUMENO_HOME, inside the program's own.
class DefaultsCommandTest : public ::testing::Test {
 protected:
  // ScopedEnvironment points LUMENO_HOME at a per-test directory, so every command, store and
  // child process in the test uses it.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    home_ = fs::path(std::getenv("LUMENO_HOME")) / "defaults_command" / info->name();
    environment_.set("LUMENO_HOME", home_.string());
  }

  std::string run(Words words) { return commandOutput(runDefaultsCommand, std::move(words)); }

  // Returns the CommandError message, or "no error" when the command succeeds, so a missing
  // failure shows up as a text mismatch.
  std::string failure(Words words) {
    try {
      run(std::move(words));
    } catch (const CommandError& e) {
      return e.what();
    }
    return "no error";
  }

  // Opens the suite directly in the test's defaults directory, the same place the command writes
  // to.
  platform::DefaultsStore store(const std::string& suite) {
    auto opened = platform::DefaultsStore::openIn(home_ / "defaults", suite);
    EXPECT_TRUE(opened) << opened.error();
    return *std::move(opened);
  }

  lumeno::testing::ScopedEnvironment environment_;
  fs::path home_;
};

constexpr const char* kSuite = "group.corvel.tavish.lumeno.common";

TEST_F(DefaultsCommandTest, WritesEachTypeAndReadsItBack) {
  struct Case {
    Words value;
    platform::DefaultsValue stored;
    std::string printed;
  };
  // -string forces a text value even when the word looks like an option. -int stores a number,
  // negatives included. -array stores every following word, and with no words it stores an empty
  // list. When printed, a list item containing a space is quoted and one without is not.
  const std::vector<Case> cases = {
      {{"French"}, std::string("French"), "French\n"},
      {{"two words"}, std::string("two words"), "two words\n"},
      {{"-string", "-int"}, std::string("-int"), "-int\n"},
      {{"-int", "42"}, std::int64_t{42}, "42\n"},
      {{"-int", "-7"}, std::int64_t{-7}, "-7\n"},
      {{"-array", "a.b", "c d"}, Words{"a.b", "c d"}, "(\n    a.b,\n    \"c d\"\n)\n"},
      {{"-array"}, Words{}, "(\n)\n"},
  };
  for (const auto& c : cases) {
    Words write = {"write", kSuite, "key"};
    write.insert(write.end(), c.value.begin(), c.value.end());
    EXPECT_EQ(run(write), "");
    EXPECT_EQ(store(kSuite).value("key"), c.stored) << c.value[0];
    EXPECT_EQ(run({"read", kSuite, "key"}), c.printed) << c.value[0];
  }
}

TEST_F(DefaultsCommandTest, ReadingTheSuiteListsEveryKey) {
  auto settings = store(kSuite);
  ASSERT_TRUE(settings.setText("selectedLanguage", "French"));
  ASSERT_TRUE(settings.setInteger("abc_count", 3));
  ASSERT_TRUE(settings.setTextList("AppleKeyboards", {"corvel.tavish.lumeno.LumenoKeys"}));
  ASSERT_TRUE(settings.setText("odd key", "say \"hi\"\n\\"));
  // Keys print in byte order, capitals before lower case. A key with a space is quoted, and
  // quotes, line breaks and backslashes inside a value are escaped.
  EXPECT_EQ(run({"read", kSuite}),
            "{\n"
            "    AppleKeyboards = (\n"
            "        corvel.tavish.lumeno.LumenoKeys\n"
            "    );\n"
            "    abc_count = 3;\n"
            "    \"odd key\" = \"say \\\"hi\\\"\\n\\\\\";\n"
            "    selectedLanguage = French;\n"
            "}\n");
}

TEST_F(DefaultsCommandTest, DeletesOneKeyOrTheWholeSuite) {
  auto settings = store(kSuite);
  ASSERT_TRUE(settings.setText("a", "1"));
  ASSERT_TRUE(settings.setText("b", "2"));
  // Deleting one key keeps the rest, and deleting with no key empties the suite, as seen through
  // the store opened earlier.
  run({"delete", kSuite, "a"});
  EXPECT_EQ(settings.keys(), Words{"b"});
  run({"delete", kSuite});
  EXPECT_EQ(settings.keys(), Words{});
}

TEST_F(DefaultsCommandTest, MissingThingsFailWithOneSentence) {
  store(kSuite);
  struct Case {
    Words words;
    std::string message;
  };
  // A missing key, a missing suite, and a suite name that could leave the defaults directory each
  // fail with one sentence naming what is wrong.
  const std::vector<Case> cases = {
      {{"read", kSuite, "nope"},
       "The key \"nope\" does not exist in the suite \"group.corvel.tavish.lumeno.common\"."},
      {{"delete", kSuite, "nope"},
       "The key \"nope\" does not exist in the suite \"group.corvel.tavish.lumeno.common\"."},
      {{"read", "absent"},
       "The suite \"absent\" does not exist in " + (home_ / "defaults").string() + "."},
      {{"delete", "absent", "k"},
       "The suite \"absent\" does not exist in " + (home_ / "defaults").string() + "."},
      {{"write", "../escape", "k", "v"},
       "The suite name \"../escape\" may hold only letters, digits, '.', '-' and '_', and not "
       "start with '.'."},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.words), c.message) << c.words[0];
  // Reading or deleting in an absent suite must not create its file.
  EXPECT_FALSE(fs::exists(home_ / "defaults" / "absent.sqlite")) << "reading creates nothing";
}

TEST_F(DefaultsCommandTest, BadWordsAreUsageErrors) {
  // Wrong word counts, and -int values that are not whole numbers or that overflow, are usage
  // errors rather than command errors.
  const std::vector<Words> cases = {
      {},
      {"list"},
      {"read"},
      {"read", kSuite, "k", "extra"},
      {"write", kSuite, "k"},
      {"write", kSuite, "k", "two", "texts"},
      {"write", kSuite, "k", "-int"},
      {"write", kSuite, "k", "-int", "4x"},
      {"write", kSuite, "k", "-int", "99999999999999999999"},
      {"write", kSuite, "k", "-string", "a", "b"},
      {"delete"},
  };
  for (const auto& words : cases) {
    EXPECT_THROW(run(words), UsageError) << ::testing::PrintToString(words);
  }
}

// The installed command: a corrupt store is one sentence on stderr and exit code 1, and the file
// is left as it was.
TEST_F(DefaultsCommandTest, CorruptStoreFailsCleanlyFromTheCommandLine) {
  // Writes plain text where the standard suite's database file goes.
  const auto file = home_ / "defaults" / "standard.sqlite";
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "not a database";

  // Runs the built binary with stderr merged into the pipe; the child inherits the LUMENO_HOME set
  // in SetUp.
  const std::string command =
      std::string(LUMENO_BINARY_DIR) + "/lumeno defaults write standard k v 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = pclose(pipe);

  // WIFEXITED rules out a crash or signal before the exit code is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(output, "lumeno defaults: Cannot open the settings store " + file.string() +
                        ": file is not a database.\n");
  // Reads the whole file back so its bytes can be compared.
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a database");
}

}  // namespace
}  // namespace lumeno::cli
