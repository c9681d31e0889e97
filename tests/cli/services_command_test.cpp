#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

extern char** environ;

namespace lumeno::cli {
namespace {

// `lumeno services` as its own process: it serves until SIGTERM and then exits cleanly.
TEST(ServicesCommandTest, ServesUntilTerminated) {
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  const std::string program = LUMENO_BINARY_DIR "/lumeno";
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("services"),
                             const_cast<char*>("--proxy-port"), const_cast<char*>("0"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);

  FILE* lines = fdopen(output[0], "r");
  char first[512] = {};
  ASSERT_NE(fgets(first, sizeof first, lines), nullptr);
  const std::string line = first;
  const std::string prefix = "completion proxy: http://127.0.0.1:";
  ASSERT_TRUE(line.starts_with(prefix)) << line;
  const int port = std::stoi(line.substr(prefix.size()));
  const std::string url = "http://127.0.0.1:" + std::to_string(port);
  EXPECT_EQ(line, "completion proxy: " + url +
                      "/composer/lumproxy.php (offline responder, model \"lumeno-offline\")\n");

  httplib::Client client("127.0.0.1", port);
  auto answer =
      client.Post("/composer/lumproxy.php",
                  R"({"messages":[{"role":"user","content":"fix: see you"}]})", "application/json");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(nlohmann::json::parse(answer->body)["choices"][0]["message"]["content"], "see you");

  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  fclose(lines);
}

}  // namespace
}  // namespace lumeno::cli
