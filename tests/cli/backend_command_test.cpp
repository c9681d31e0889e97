// `lumeno backend` as its own process: the key goes in on standard input, reaches the upstream as
// a Bearer token, and never comes out of `lumeno` on stdout or stderr.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/lumeno_process.h"
#include "completion/chat_completion_answers.h"
#include "fakes/scripted_http_server.h"

namespace lumeno::cli {
namespace {

namespace fs = std::filesystem;
using lumeno::testing::ScriptedHttpServer;
using lumeno::testing::ScriptedReply;

// One fixed key, so every run's stdout and stderr can be searched for it.
constexpr const char* kKey = "sk-cli-secret-key-7777";

// A refusal that quotes the key, as some servers word it.
std::string refusal() {
  // Puts the key inside the upstream's error message, so the test sees that relayed errors mask
  // it.
  return nlohmann::json{
      {"error", {{"message", std::string("Incorrect API key provided: ").append(kKey)}}}}
      .dump();
}

class BackendCommandTest : public ::testing::Test {
 protected:
  // Each test gets its own home under LUMENO_HOME, wiped first so that a key saved by an earlier
  // run cannot change the result.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    home_ = fs::path(std::getenv("LUMENO_HOME")) / "backend_command" / info->name();
    fs::remove_all(home_);
  }

  // Runs `lumeno backend ...` in this test's home and checks that nothing it prints holds the key.
  LumenoRun backend(std::vector<std::string> words, std::vector<std::string> environment = {},
                    std::optional<std::string> input = std::nullopt) {
    // The sub-command word goes first, and this test's home is added to the child's environment on
    // every call.
    words.insert(words.begin(), "backend");
    environment.push_back("LUMENO_HOME=" + home_.string());
    auto run = runLumeno(words, environment, 0, input);
    EXPECT_EQ(run.out.find(kKey), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find(kKey), std::string::npos) << run.err;
    return run;
  }

  fs::path home_;
};

TEST_F(BackendCommandTest, SetShowTestAndResetWithoutEverPrintingTheKey) {
  ScriptedHttpServer upstream;
  upstream.enqueue(ScriptedReply::with(401, refusal()));
  upstream.enqueue(
      ScriptedReply::with(200, completion::testing::answerSaying("Hi, all good here.")));
  const std::string url = upstream.baseUrl() + "/v1";

  // The key arrives on standard input with a trailing newline, which the saved key does not keep:
  // the later Bearer header holds exactly the key.
  auto set =
      backend({"set", url, "--model", "local-7b", "--key-stdin"}, {}, std::string(kKey) + "\n");
  ASSERT_EQ(set.exitCode, 0) << set.err;
  EXPECT_EQ(set.out, "Saved: " + url + ", model local-7b, key ••••\n");
  struct stat status {};
  ASSERT_EQ(::stat((home_ / "upstream-key").c_str(), &status), 0);
  // The key file is readable and writable by its owner only.
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  auto show = backend({"show"});
  EXPECT_EQ(show.exitCode, 0);
  EXPECT_EQ(show.out, "AI back end: OpenAI-compatible server\n  URL:   " + url +
                          "\n  model: local-7b\n  key:   ••••\n");

  // Replies are served in queue order: the 401 refusal answers this call and the 200 answers the
  // next one.
  auto refused = backend({"test"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("HTTP 401: Incorrect API key provided: ••••\n"), std::string::npos)
      << refused.err;
  auto answered = backend({"test"});
  EXPECT_EQ(answered.exitCode, 0) << answered.err;
  EXPECT_EQ(answered.out, "Hi, all good here.\n");
  // Both requests carry the saved key as a Bearer token and the saved model in the JSON body.
  const auto requests = upstream.requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.header("Authorization"), std::string("Bearer ") + kKey);
    EXPECT_EQ(nlohmann::json::parse(request.body)["model"], "local-7b");
  }

  // An environment variable overrides the saved model, and show names where the value came from.
  auto fixed = backend({"show"}, {"LUMENO_UPSTREAM_MODEL=env-model"});
  EXPECT_NE(fixed.out.find("model: env-model (set by LUMENO_UPSTREAM_MODEL"), std::string::npos)
      << fixed.out;

  // reset deletes the key file, and show then falls back to the offline samples.
  auto reset = backend({"reset"});
  EXPECT_EQ(reset.exitCode, 0) << reset.err;
  EXPECT_FALSE(fs::exists(home_ / "upstream-key"));
  EXPECT_EQ(backend({"show"}).out, "AI back end: Offline samples (model \"lumeno-offline\")\n");
}

TEST_F(BackendCommandTest, BadWordsAreClearErrorsThatChangeNothing) {
  struct Case {
    std::vector<std::string> words;
    std::optional<std::string> input;
    int exitCode;
    std::string said;
  };
  // Exit code 2 marks badly formed words and 1 a refused value. Plain http, a key passed with
  // --key on the command line, empty standard input and a key with spaces are all refused.
  const std::vector<Case> cases = {
      {{}, {}, 2, "say show, set, test or reset"},
      {{"set"}, {}, 2, "set takes the server's base URL"},
      {{"set", "http://llm.example.com/v1"}, {}, 1, "use https://"},
      {{"set", "https://llm.example.com/v1", "--key", kKey}, {}, 2, "--key-stdin"},
      {{"set", "https://llm.example.com/v1", "--key-stdin"}, "", 1, "no key on standard input"},
      {{"set", "https://llm.example.com/v1", "--key-stdin"}, "two words\n", 1, "without spaces"},
      {{"show", "--model", "m"}, {}, 2, "go with set"},
      {{"frobnicate"}, {}, 2, "unknown action"},
  };
  for (const auto& c : cases) {
    auto run = backend(c.words, {}, c.input);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.said;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }
  // None of the failed commands saved anything.
  EXPECT_EQ(backend({"show"}).out, "AI back end: Offline samples (model \"lumeno-offline\")\n");
}

}  // namespace
}  // namespace lumeno::cli
