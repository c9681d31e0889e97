#pragma once
// A settings suite of its own for the running test: empty at the start, in
// $LUMENO_HOME/test-defaults/<TestSuite>.<Test>/ (the test program's own home,
// tests/test_main.cpp).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/defaults_store.h"
#include "platform/lumeno_home.h"

namespace lumeno::fakes {

// The running test's settings directory, emptied on the first call of each test.
inline std::filesystem::path testDefaultsDirectory() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string test =
      info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
  const auto home = platform::lumenoHome();
  if (!home) {
    ADD_FAILURE() << home.error();
    std::abort();
  }
  const auto dir = *home / "test-defaults" / test;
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
