#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace lumeno::cli {
namespace {

namespace fs = std::filesystem;

struct Run {
  int exitCode;
  std::string out;
  std::string err;
};

std::string slurp(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the built `lumeno` with `arguments` (already shell-quoted).
Run lumeno(const std::string& arguments) {
  const fs::path dir = fs::path(LUMENO_BINARY_DIR) / "test-home" / "demo_command";
  fs::create_directories(dir);
  const auto out = dir / "out.txt";
  const auto err = dir / "err.txt";
  const std::string command = "LUMENO_HOME='" + dir.string() + "' '" LUMENO_BINARY_DIR "/lumeno' " +
                              arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}

TEST(DemoCommandTest, PrintsEveryTreeAndASamplePrompt) {
  const auto run = lumeno("demo");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (auto line : {"Openers (compliment)\n", "Improve (improve)\n", "Reply (reply)\n",
                    "    Word Crafting Game (gameBasedNames): typed text\n"}) {
    EXPECT_TRUE(run.out.contains(line)) << line;
  }
  EXPECT_TRUE(run.out.ends_with("Based on her name which is Anna\n")) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(DemoCommandTest, CommandLineExitCodes) {
  struct Case {
    std::string arguments;
    int exitCode;
    std::string errStart;
  };
  const Case cases[] = {
      {"pages Reply", 0, ""},
      {"pages Bogus", 2,
       "lumeno pages: No feature \"Bogus\"; choose one of: \"Openers\", \"Improve\", \"Reply\".\n"},
      {"pages Reply Improve", 2, "lumeno pages: pages takes at most one feature.\n"},
      {"prompt --path 'Openers/Nope' --input x", 2, "lumeno prompt: No page \"Nope\" in"},
      {"prompt --path 'Reply/Random Answer' --input 'guy: hi' --verbose --seed 2", 0,
       "[chat] prompt = Below are some good examples"},
      {"demo extra", 2, "lumeno demo: demo takes no arguments.\n"},
  };
  for (const auto& c : cases) {
    const auto run = lumeno(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.err;
    EXPECT_TRUE(run.err.starts_with(c.errStart)) << c.arguments << "\n" << run.err;
  }
}

}  // namespace
}  // namespace lumeno::cli
