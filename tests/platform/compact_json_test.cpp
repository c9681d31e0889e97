/*
 * Checks compactJson byte for byte against the library's own compact dump, with ill-formed UTF-8
 * replaced. One test runs a fixed list of edge values: numbers at their limits, NaN and infinity,
 * every control character, and each kind of ill-formed byte sequence. The other builds 300 random
 * documents from fixed seeds, so any failing seed can be run again exactly.
 */
#include "platform/compact_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace lumeno::platform {
namespace {

using nlohmann::json;

// An indent of -1 gives the compact form, and ensure_ascii false keeps non-ASCII text as raw
// UTF-8. The replace handler puts U+FFFD where bytes are not well-formed UTF-8 instead of
// throwing, so compactJson must replace the same bytes in the same way.
std::string libraryDump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

TEST(CompactJsonTest, WritesWhatTheLibraryWrites) {
  std::string controls;
  // Adds all 32 bytes below 0x20, NUL included, each of which has to be written as an escape.
  for (char c = 0; c < 0x20; ++c) controls += c;
  const std::vector<json> cases = {
      json(nullptr),
      json(true),
      json(false),
      json(0),
      json(-42),
      json(std::numeric_limits<std::uint64_t>::max()),
      json(0.1),
      json(-0.0),
      json(1e300),
      json(std::nan("")),
      json(std::numeric_limits<double>::infinity()),
      json(""),
      json(controls + "\"\\/\x7f end"),
      json("caf\xC3\xA9 \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 \xE2\x82\xAC"),
      // Ill-formed, each alone in its string: a lone continuation, a cut sequence, overlong forms,
      // a surrogate, a byte that never starts one, and a sequence above U+10FFFF.
      json("a\x80 b"),
      json("b\xE2\x82 c"),
      json("c\xC0\xAF d"),
      json("d\xED\xA0\x80 e"),
      json("e\xFF f"),
      json("f\xF4\x90\x80\x80 g"),
      json("g\xE0\x80\xAF h"),
      json("h\xF0\x80\x80\xAF i"),
      json("cut at the end \xF0\x9F\x98"),
      json::object(),
      json::array(),
      json{{"b", 1}, {"a", {1, "two", nullptr, json::object()}}, {"\n\xFF key", "\t"}},
      json::array({json::array({json::array()}), {{"x", 2.5}}}),
  };
  // On a mismatch the expected text is printed, so the difference can be read in the log.
  for (const auto& value : cases) {
    EXPECT_EQ(compactJson(value), libraryDump(value)) << libraryDump(value);
  }
}

TEST(CompactJsonTest, RandomDocumentsMatchTheLibrary) {
  // Strings of bytes drawn mostly from those that need escaping or start a sequence, so that
  // well-formed and ill-formed text, escapes and plain runs all meet.
  const std::string bytes = std::string("ab \"\\\n\t\x01\x1f\x7f", 11) +
                            "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x80\xBF\xC0\xED\xF4\xFF";
  // Seeding each run with its own number makes every document reproducible from the seed the
  // failure reports.
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    const auto pick = [&](std::size_t n) {
      // Draws uniformly from 0 to n - 1, so n must be at least 1.
      return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    const auto someString = [&] {
      std::string text;
      // Gives 0 to 11 bytes. The first part of bytes is built with an explicit length of 11 over a
      // 10-character literal, so its closing NUL is one of the bytes that can be drawn too.
      for (std::size_t n = pick(12); n > 0; --n) text += bytes[pick(bytes.size())];
      return text;
    };
    std::function<json(int)> someValue = [&](int depth) -> json {
      // Past depth 3 only the four scalar cases can be drawn, so arrays and objects stop growing
      // and each document stays small.
      switch (depth > 3 ? pick(4) : pick(6)) {
        case 0:
          return json(someString());
        case 1:
          // Integers from -1000 to 1000: pick(2001) gives 0 to 2000, then 1000 is taken away.
          return json(static_cast<std::int64_t>(pick(2001)) - 1000);
        case 2:
          // Dividing by 7 gives most values a long, non-terminating fraction, which tests how the
          // shortest round-trip form of a double is written.
          return json(static_cast<double>(pick(10000)) / 7.0);
        case 3:
          return pick(2) == 0 ? json(nullptr) : json(pick(2) == 0);
        case 4: {
          json array = json::array();
          for (std::size_t n = pick(4); n > 0; --n) array.push_back(someValue(depth + 1));
          return array;
        }
        default: {
          json object = json::object();
          // A key drawn twice overwrites the first value, so an object may end up with fewer than
          // the number of members drawn.
          for (std::size_t n = pick(4); n > 0; --n) object[someString()] = someValue(depth + 1);
          return object;
        }
      }
    };
    const json value = someValue(0);
    // ASSERT stops at the first differing seed, so the log shows one reproducible case.
    ASSERT_EQ(compactJson(value), libraryDump(value)) << "seed " << seed;
  }
}

}  // namespace
}  // namespace lumeno::platform
