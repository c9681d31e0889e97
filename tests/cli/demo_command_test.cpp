/*
 * Runs the built lumeno binary as a child process and checks the demo command's output, then the
 * exit code and the start of standard error for several command lines. Each table row names its
 * own words, expected code and expected opening of the error text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/lumeno_process.h"

namespace lumeno::cli {
namespace {

TEST(DemoCommandTest, PrintsEveryTreeAndASamplePrompt) {
  const auto run = runLumeno({"demo"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (auto line : {"Openers (compliment)\n", "Improve (improve)\n", "Reply (reply)\n",
                    "    Word Crafting Game (gameBasedNames): typed text\n"}) {
    EXPECT_TRUE(run.out.contains(line)) << line;
  }
  // The sample prompt is printed last, so its input name, Anna, closes the whole output.
  EXPECT_TRUE(run.out.ends_with("Based on her name which is Anna\n")) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(DemoCommandTest, CommandLineExitCodes) {
  struct Case {
    std::vector<std::string> words;
    int exitCode;
    std::string errStart;
  };
  const Case cases[] = {
      {{"pages", "Reply"}, 0, ""},
      {{"pages", "Bogus"},
       2,
       "lumeno pages: No feature \"Bogus\"; choose one of: \"Openers\", \"Improve\", \"Reply\".\n"},
      {{"pages", "Reply", "Improve"}, 2, "lumeno pages: pages takes at most one feature.\n"},
      {{"prompt", "--path", "Openers/Nope", "--input", "x"},
       2,
       "lumeno prompt: No page \"Nope\" in"},
      {{"prompt", "--path", "Reply/Random Answer", "--input", "guy: hi", "--verbose", "--seed",
        "2"},
       0,
       "[chat] prompt = Below are some good examples"},
      {{"demo", "extra"}, 2, "lumeno demo: demo takes no arguments.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.words.back());
    const auto run = runLumeno(c.words);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    // starts_with with an empty errStart is always true, so rows expecting success check only the
    // exit code; the verbose prompt row instead expects its log line to open standard error.
    EXPECT_TRUE(run.err.starts_with(c.errStart)) << run.err;
  }
}

}  // namespace
}  // namespace lumeno::cli
