// The main of every test program. Before any test runs it clears the variables that point Lumeno
// at servers or at a data folder (LUMENO_*, OPENAI_*), so a developer's own settings can neither
// send a test to a real model nor let it change the real settings, and it gives the program a
// data folder of its own (LUMENO_HOME), removed when the program ends. A test sets what it needs
// itself.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

void clearLumenoEnvironment() {
  std::vector<std::string> names;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    if (variable.starts_with("LUMENO_") || variable.starts_with("OPENAI_")) {
      names.emplace_back(variable.substr(0, variable.find('=')));
    }
  }
  for (const auto& name : names) unsetenv(name.c_str());
}

// A fresh, empty directory for LUMENO_HOME while the program runs.
class TemporaryHome : public ::testing::Environment {
 public:
  TemporaryHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumeno-test-home-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) {
      std::cerr << "cannot create a temporary LUMENO_HOME under " << pattern << "\n";
      std::exit(2);
    }
    path_ = pattern;
    setenv("LUMENO_HOME", path_.c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace

int main(int argc, char** argv) {
  clearLumenoEnvironment();
  ::testing::AddGlobalTestEnvironment(new TemporaryHome);  // gtest owns it
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
