#pragma once
// A real redis-server on a free loopback port, started for one test and stopped with it: no
// saving, no persistence, nothing left on disk. Tests skip (GTEST_SKIP) with `whyNot()` where
// redis-server is missing or cannot start.

#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>

extern char** environ;

namespace lumeno::testing {

class RedisServer {
 public:
  RedisServer() {
    // A port found free can be taken before redis-server binds it; a few tries make that moot.
    for (int attempt = 0; attempt < 3 && pid_ <= 0; ++attempt) start(freeLoopbackPort());
  }
  ~RedisServer() { stop(); }
  RedisServer(const RedisServer&) = delete;
  RedisServer& operator=(const RedisServer&) = delete;

  bool isRunning() const { return pid_ > 0; }
  const std::string& whyNot() const { return whyNot_; }
  int port() const { return port_; }
  std::string url(int database = 0) const {
    return "redis://127.0.0.1:" + std::to_string(port_) + "/" + std::to_string(database);
  }

  // Stops the server at once (SIGKILL), as a crash would.
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  // A loopback port that nothing holds at this moment.
  static int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
  }

  // Starts redis-server and reads its log until it says it is ready, or ends.
  void start(int port) {
    int output[2];
    if (::pipe(output) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const std::string portText = std::to_string(port);
    std::vector<std::string> arguments = {"redis-server", "--port",     portText, "--bind",
                                          "127.0.0.1",    "--save",     "",       "--appendonly",
                                          "no",           "--dir",      "/tmp",   "--daemonize",
                                          "no",           "--loglevel", "notice"};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "redis-server", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (spawned != 0) {
      ::close(output[0]);
      whyNot_ = "redis-server cannot start (is it installed? scripts/setup installs it)";
      return;
    }
    FILE* log = ::fdopen(output[0], "r");
    std::string seen;
    char line[1024];
    while (std::fgets(line, sizeof line, log)) {
      seen += line;
      if (std::string(line).find("Ready to accept connections") != std::string::npos) {
        pid_ = pid;
        port_ = port;
        // The pipe stays open for the rest of redis-server's log, read by nobody: close our end
        // and let its writes fail quietly (redis-server ignores SIGPIPE).
        std::fclose(log);
        return;
      }
    }
    std::fclose(log);
    ::waitpid(pid, nullptr, 0);
    whyNot_ = "redis-server did not start on port " + portText + ":\n" + seen;
  }

  pid_t pid_ = -1;
  int port_ = 0;
  std::string whyNot_;
};

}  // namespace lumeno::testing
