#pragma once
// Runs the built `lumeno` command as its own process, with this test program's environment (see
// tests/test_main.cpp) plus the variables given, and returns its exit code and output.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace lumeno::cli {

struct LumenoRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Appends a space and `word` quoted for the shell.
inline void appendQuoted(std::string& command, const std::string& word) {
  command += " '";
  for (char c : word) {
    if (c == '\'') {
      command += "'\\''";
    } else {
      command += c;
    }
  }
  command += '\'';
}

// `environment` holds "NAME=value" words. With `memoryLimitMiB` the process gets at most that much
// address space, so a command that reads without bound fails instead of filling the machine.
// `input`, when given, is the process's standard input.
inline LumenoRun runLumeno(const std::vector<std::string>& words,
                           const std::vector<std::string>& environment = {}, int memoryLimitMiB = 0,
                           const std::optional<std::string>& input = std::nullopt) {
  std::string errFile = (std::filesystem::temp_directory_path() / "lumeno-stderr-XXXXXX").string();
  const int errFd = mkstemp(errFile.data());
  if (errFd < 0) {
    ADD_FAILURE() << "cannot create " << errFile;
    return {};
  }
  ::close(errFd);

  std::string command;
  if (memoryLimitMiB > 0) command = "ulimit -v " + std::to_string(memoryLimitMiB * 1024) + "; ";
  command += "exec env";
  for (const auto& variable : environment) appendQuoted(command, variable);
  appendQuoted(command, LUMENO_BINARY_DIR "/lumeno");
  for (const auto& word : words) appendQuoted(command, word);
  command += " 2>";
  appendQuoted(command, errFile);
  std::string inFile;
  if (input) {
    inFile = (std::filesystem::temp_directory_path() / "lumeno-stdin-XXXXXX").string();
    const int inFd = mkstemp(inFile.data());
    if (inFd < 0 ||
        ::write(inFd, input->data(), input->size()) != static_cast<ssize_t>(input->size())) {
      ADD_FAILURE() << "cannot write " << inFile;
    }
    if (inFd >= 0) ::close(inFd);
    command += " <";
    appendQuoted(command, inFile);
  }

  LumenoRun result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return result;
  }
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.out.append(buffer, n);
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errFile);
  result.err.assign(std::istreambuf_iterator<char>(err), {});
  std::filesystem::remove(errFile);
  if (input) std::filesystem::remove(inFile);
  return result;
}

}  // namespace lumeno::cli
