// `lumeno run` end to end: the real command, the simulated phone, the embedded services.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "completion/chat_completion_answers.h"
#include "fakes/scripted_http_server.h"
#include "platform/defaults_store.h"

namespace lumeno::cli {
namespace {

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string shellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs `lumeno run ARGS` with the service variables cleared, then `environment` set.
RunResult runLumeno(const std::vector<std::string>& args,
                    const std::vector<std::string>& environment = {}) {
  const auto errFile = std::filesystem::path(LUMENO_BINARY_DIR) / "test-home" / "run-stderr.txt";
  std::string command =
      "env -u LUMENO_PROXY_URL -u LUMENO_OCR_ENDPOINT -u LUMENO_UPSTREAM_URL -u OPENAI_BASE_URL "
      "-u OPENAI_API_KEY";
  for (const auto& variable : environment) command += " " + shellQuoted(variable);
  command += " " + shellQuoted(std::string(LUMENO_BINARY_DIR) + "/lumeno") + " run";
  for (const auto& arg : args) command += " " + shellQuoted(arg);
  command += " 2>" + shellQuoted(errFile.string());

  RunResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.out.append(buffer, n);
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errFile);
  result.err.assign(std::istreambuf_iterator<char>(err), {});
  return result;
}

std::string screenshot(const char* name) {
  return std::string(LUMENO_SOURCE_DIR) + "/tests/fixtures/screenshots/" + name;
}

TEST(RunCommandTest, OnePageOfEachFeatureWritesItsAnswerIntoTheField) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string hostText;
    bool isInsertedAtTheEnd;  // Repeat replaces the whole field instead
  };
  const std::vector<Case> cases = {
      {"opener from typed details",
       {"--path", "Openers/Craft a poem/Use her name in a poem", "--input", "Anna"},
       "Hey ",
       true},
      {"reply from a chat screenshot",
       {"--path", "Reply/Add Humor", "--screenshot", screenshot("chat-dark-blue.png")},
       "",
       true},
      {"reply repeated",
       {"--path", "Reply/Add Humor", "--input", "girl: hi!", "--repeat"},
       "x",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto args = c.args;
    args.insert(args.end(), {"--host-text", c.hostText});
    const auto result = runLumeno(args);

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.err.empty()) << result.err;
    ASSERT_TRUE(result.out.ends_with("\n"));
    // The offline responder answers with one of the prompt's example messages.
    const auto text = result.out.substr(0, result.out.size() - 1);
    EXPECT_GT(text.size(), c.hostText.size() + 10) << text;
    EXPECT_EQ(text.starts_with(c.hostText), c.isInsertedAtTheEnd) << text;
  }
}

TEST(RunCommandTest, ImproveReplacesTheWholeFieldWithTheCleanedAnswerInTheChosenLanguage) {
  testing::ScriptedHttpServer upstream;
  upstream.enqueue(testing::ScriptedReply::with(200, completion::testing::kRealWorldAnswer));
  auto shared = platform::DefaultsStore::open(platform::DefaultsStore::kSharedSuite);
  ASSERT_TRUE(shared.has_value());
  ASSERT_TRUE(shared->setText("selectedLanguage", "German").has_value());

  const auto result = runLumeno(
      {"--path", "Improve/Check Grammar", "--host-text", "me like dogs", "--language", "French"},
      {"LUMENO_UPSTREAM_URL=" + upstream.baseUrl(), "LUMENO_UPSTREAM_KEY=k"});

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Is your name Wi-Fi? Because I'm feeling a connection. 😄\n");
  ASSERT_EQ(upstream.requests().size(), 1u);
  EXPECT_NE(upstream.requests()[0].body.find("me like dogs"), std::string::npos);
  EXPECT_NE(upstream.requests()[0].body.find("French"), std::string::npos);
  // The containing app's own choice is back once the journey is over.
  EXPECT_EQ(shared->text("selectedLanguage"), "German");
}

TEST(RunCommandTest, FailuresKeepTheFieldAndSayWhyInOneLine) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> environment;
    int exitCode;
    std::string out;
    std::string errStart;
  };
  const std::vector<Case> cases = {
      {"unreachable proxy",
       {"--path", "Improve/Check Grammar", "--host-text", "keep me"},
       {"LUMENO_PROXY_URL=http://127.0.0.1:9"},
       1,
       "keep me\n",
       "lumeno run: the generation failed"},
      {"not an image",
       {"--path", "Reply/Add Humor", "--screenshot", screenshot("chat-dark-blue.json")},
       {},
       1,
       "\n",
       "lumeno run: the screenshot cannot be used"},
      {"bad path", {"--path", "Openers/No such page"}, {}, 2, "", "lumeno run: No page"},
      {"menu, not a page", {"--path", "Openers/Craft a poem"}, {}, 2, "", "lumeno run: \""},
      {"missing input", {"--path", "Reply/Add Humor"}, {}, 2, "", "lumeno run: \""},
      {"empty details",
       {"--path", "Reply/Add Humor", "--input", ""},
       {},
       2,
       "",
       "lumeno run: --input must not be empty."},
      {"repeat on Improve",
       {"--path", "Improve/Add humor", "--repeat"},
       {},
       2,
       "",
       "lumeno run: an Improve page closes with its answer"},
      {"unknown language",
       {"--path", "Improve/Add humor", "--language", "Klingon"},
       {},
       2,
       "",
       "lumeno run: unknown language \"Klingon\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = runLumeno(c.args, c.environment);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_EQ(result.out, c.out);
    EXPECT_TRUE(result.err.starts_with(c.errStart)) << result.err;
  }
}

TEST(RunCommandTest, AnAnswerThatNeverComesTimesOut) {
  testing::ScriptedHttpServer proxy;
  proxy.enqueue(testing::ScriptedReply::hanging(), 4);
  const auto result = runLumeno(
      {"--path", "Openers/Craft a poem/Use her name in a poem", "--input", "Eve", "--timeout", "1"},
      {"LUMENO_PROXY_URL=" + proxy.baseUrl()});
  EXPECT_EQ(result.exitCode, 3) << result.err;
  EXPECT_EQ(result.out, "\n");
  EXPECT_EQ(result.err, "lumeno run: timed out after 1 s waiting for the answer.\n");
}

}  // namespace
}  // namespace lumeno::cli
