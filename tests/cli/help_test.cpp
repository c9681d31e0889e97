// Every command answers --help with its usage, and `lumeno help` lists every option each command
// reads (checked against the options its source file takes, so a new option cannot go unlisted).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "cli/command.h"
#include "lumeno_process.h"

namespace lumeno::cli {
namespace {

TEST(HelpTest, EveryCommandAnswersHelpWithItsUsage) {
  for (const auto& command : commands()) {
    for (const char* flag : {"--help", "-h"}) {
      SCOPED_TRACE(command.name + " " + flag);
      const auto run = runLumeno({command.name, flag});
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(run.out,
                "usage: lumeno " + command.usage + "\n" + command.summary + "\n" + command.details);
      EXPECT_EQ(run.err, "");
    }
  }
  // Also among other words, and as `lumeno help COMMAND`.
  const auto mixed = runLumeno({"serve", "--port", "0", "--help"});
  EXPECT_EQ(mixed.exitCode, 0);
  EXPECT_TRUE(mixed.out.starts_with("usage: lumeno serve [--port N]")) << mixed.out;
  const auto named = runLumeno({"help", "run"});
  EXPECT_EQ(named.exitCode, 0);
  EXPECT_TRUE(named.out.starts_with("usage: lumeno run --path PATH")) << named.out;
  const auto runHelp = runLumeno({"run", "--help"});
  EXPECT_NE(runHelp.out.find("`lumeno pages` lists"), std::string::npos) << runHelp.out;
  EXPECT_NE(runHelp.out.find("Exit codes: 0"), std::string::npos) << runHelp.out;
  // The program's own --help lists the commands, as `lumeno help` does.
  for (const char* flag : {"--help", "-h"}) {
    const auto whole = runLumeno({flag});
    EXPECT_EQ(whole.exitCode, 0) << flag << whole.err;
    EXPECT_EQ(whole.out, runLumeno({"help"}).out) << flag;
  }
  // After "--" it is a word like any other.
  EXPECT_NE(runLumeno({"pages", "--", "--help"}).exitCode, 0);
  const auto unknown = runLumeno({"help", "fly"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("there is no command \"fly\""), std::string::npos) << unknown.err;
}

TEST(HelpTest, HelpListsEveryOptionACommandTakes) {
  const auto help = runLumeno({"help"});
  ASSERT_EQ(help.exitCode, 0) << help.err;
  // Options a command only takes to refuse them, naming the one to use instead.
  const std::set<std::pair<std::string, std::string>> refused = {{"backend", "--key"}};
  const std::regex taken(R"re(take(?:Flag|Value|Integer)\("(--[a-z-]+)")re");
  for (const auto& command : commands()) {
    const std::filesystem::path source =
        std::filesystem::path(LUMENO_SOURCE_DIR) / "src/cli" / (command.name + "_command.cpp");
    std::ifstream file(source);
    ASSERT_TRUE(file) << source;
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    for (std::sregex_iterator it(text.begin(), text.end(), taken), end; it != end; ++it) {
      const std::string option = (*it)[1];
      if (refused.contains({command.name, option})) continue;
      EXPECT_NE(command.usage.find(option), std::string::npos) << command.name << " " << option;
    }
    EXPECT_NE(help.out.find("lumeno " + command.usage + "\n"), std::string::npos) << command.name;
  }
}

}  // namespace
}  // namespace lumeno::cli
