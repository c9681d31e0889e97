#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace lumeno::cli {
namespace {

// `lumeno serve` as its own process, with its output on pipes.
struct Served {
  pid_t pid = 0;
  FILE* out = nullptr;
  FILE* err = nullptr;

  explicit Served(const std::string& port) {
    int out_[2];
    int err_[2];
    if (pipe(out_) != 0 || pipe(err_) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out_[0]);
    posix_spawn_file_actions_addclose(&actions, err_[0]);
    const std::string program = LUMENO_BINARY_DIR "/lumeno";
    std::vector<std::string> words = {program, "serve", "--port", port};
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out_[1]);
    close(err_[1]);
    out = fdopen(out_[0], "r");
    err = fdopen(err_[0], "r");
  }
  ~Served() {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (out) fclose(out);
    if (err) fclose(err);
  }

  static std::string line(FILE* from) {
    char text[512] = {};
    return fgets(text, sizeof text, from) ? text : "";
  }
  int exitStatus() {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    pid = 0;
    return WEXITSTATUS(status);
  }
};

// It says where it runs, serves the page there, refuses a port that is taken with one line and
// exit 1, and stops cleanly on SIGINT.
TEST(ServeCommandTest, ServesUntilInterruptedAndReportsABusyPort) {
  Served first("0");
  ASSERT_GT(first.pid, 0);
  const std::string running = Served::line(first.out);
  const std::string prefix = "Lumeno is running at http://127.0.0.1:";
  ASSERT_TRUE(running.starts_with(prefix)) << running << Served::line(first.err);
  const std::string port = running.substr(prefix.size(), running.size() - prefix.size() - 1);
  EXPECT_EQ(running, prefix + std::to_string(std::stoi(port)) + "\n");

  httplib::Client client("127.0.0.1", std::stoi(port));
  auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);

  Served second(port);
  ASSERT_GT(second.pid, 0);
  EXPECT_EQ(second.exitStatus(), 1);
  EXPECT_EQ(Served::line(second.err),
            "lumeno serve: Port " + port + " on 127.0.0.1 is not free.\n");
  EXPECT_EQ(Served::line(second.err), "");

  kill(first.pid, SIGINT);
  EXPECT_EQ(first.exitStatus(), 0);
}

}  // namespace
}  // namespace lumeno::cli
