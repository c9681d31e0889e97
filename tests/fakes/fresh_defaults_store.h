#pragma once
// A settings suite of its own for the running test: empty at the start, kept afterwards for a look,
// under <build>/test-home/defaults/<TestSuite>.<Test>/.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/defaults_store.h"

namespace lumeno::fakes {

// The running test's settings directory, emptied on the first call of each test.
inline std::filesystem::path testDefaultsDirectory() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string test =
      info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
  const auto dir = std::filesystem::path(LUMENO_BINARY_DIR) / "test-home" / "defaults" / test;
  static std::string lastTest;
  if (lastTest != test) {
    std::filesystem::remove_all(dir);
    lastTest = test;
  }
  return dir;
}

inline platform::DefaultsStore freshDefaultsStore(
    std::string_view suite = platform::DefaultsStore::kStandardSuite) {
  auto store = platform::DefaultsStore::openIn(testDefaultsDirectory(), suite);
  if (!store) {
    ADD_FAILURE() << store.error();
    std::abort();
  }
  return *std::move(store);
}

}  // namespace lumeno::fakes
