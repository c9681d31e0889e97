#pragma once
// A Random that hands out the values a test scripts, in order, and records the range of every
// draw so a test can check what was asked for as well as what was answered. Running out of
// values or scripting a value outside the asked range fails the test.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <vector>

#include "platform/random.h"

namespace lumeno::fakes {

class ScriptedRandom final : public platform::Random {
 public:
  ScriptedRandom(std::initializer_list<std::uint64_t> values) : values_(values) {}

  std::uint64_t uniform(std::uint64_t n) override {
    ranges_.push_back(n);
    if (values_.empty()) {
      ADD_FAILURE() << "unscripted draw " << ranges_.size() << " in [0, " << n << ")";
      return 0;
    }
    const auto value = values_.front();
    values_.pop_front();
    if (value >= n) {
      ADD_FAILURE() << "scripted " << value << " for a draw in [0, " << n << ")";
      return 0;
    }
    return value;
  }

  // The n of every draw so far, in order.
  const std::vector<std::uint64_t>& ranges() const { return ranges_; }
  std::size_t remaining() const { return values_.size(); }

 private:
  std::deque<std::uint64_t> values_;
  std::vector<std::uint64_t> ranges_;
};

}  // namespace lumeno::fakes
