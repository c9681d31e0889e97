#pragma once
// `lumeno` run as a child process, its standard output and error read line by line from pipes.
// Every wait gives up after kWaitLimit: a process that hangs (says nothing, or does not exit on a
// signal) fails its test in seconds instead of holding it until ctest's time-out.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace lumeno::cli::testing {

class LumenoChild {
 public:
  static constexpr std::chrono::seconds kWaitLimit{30};

  // `lumeno ARGUMENTS...`; with `separateErrors` standard error has a pipe of its own
  // (errorLine()), otherwise it is read with the output.
  explicit LumenoChild(std::vector<std::string> arguments, bool separateErrors = false) {
    int out[2];
    int err[2] = {-1, -1};
    if (pipe(out) != 0 || (separateErrors && pipe(err) != 0)) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, separateErrors ? err[1] : out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (separateErrors) posix_spawn_file_actions_addclose(&actions, err[0]);
    arguments.insert(arguments.begin(), LUMENO_BINARY_DIR "/lumeno");
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    output_.fd = out[0];
    if (separateErrors) {
      close(err[1]);
      errors_.fd = err[0];
    }
  }
  ~LumenoChild() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {output_.fd, errors_.fd})
      if (fd >= 0) close(fd);
  }
  LumenoChild(const LumenoChild&) = delete;
  LumenoChild& operator=(const LumenoChild&) = delete;

  bool isRunning() const { return pid_ > 0; }
  // The next line of output with its "\n"; "" at the end, or when none came within the limit.
  std::string line() { return output_.line(); }
  std::string errorLine() { return errors_.line(); }

  void signal(int number) const {
    if (pid_ > 0) kill(pid_, number);
  }
  // The exit code; -1 when a signal ended it, or when it did not exit within the limit (it is
  // killed then).
  int waitForExit() {
    if (pid_ <= 0) return -1;
    const int exited = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    pollfd ready{.fd = exited, .events = POLLIN, .revents = 0};
    const bool hasExited = exited >= 0 && poll(&ready, 1, milliseconds(kWaitLimit)) > 0;
    if (exited >= 0) close(exited);
    if (!hasExited) kill(pid_, SIGKILL);
    int status = 0;
    const bool isReaped = waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return hasExited && isReaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Sends SIGTERM and waits for the exit code.
  int terminate() {
    signal(SIGTERM);
    return waitForExit();
  }

 private:
  static int milliseconds(std::chrono::steady_clock::duration duration) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
  }

  struct Pipe {
    int fd = -1;
    std::string pending;

    std::string line() {
      const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
      while (fd >= 0 && pending.find('\n') == std::string::npos) {
        pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
        const int left = milliseconds(deadline - std::chrono::steady_clock::now());
        if (left <= 0 || poll(&ready, 1, left) <= 0) return "";
        char chunk[4096];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) break;
        pending.append(chunk, static_cast<std::size_t>(n));
      }
      const auto end = pending.find('\n');
      std::string line = pending.substr(0, end == std::string::npos ? pending.size() : end + 1);
      pending.erase(0, line.size());
      return line;
    }
  };

  pid_t pid_ = -1;
  Pipe output_;
  Pipe errors_;
};

}  // namespace lumeno::cli::testing
