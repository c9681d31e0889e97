/*
 * Checks that parseBoundedJson accepts text nested exactly kMaxJsonDepth deep, refuses anything
 * deeper and any ill-formed text, and returns the same value the library's own parser gives for
 * text it accepts.
 */
#include "platform/bounded_json.h"

#include <gtest/gtest.h>

#include <string>

namespace lumeno::platform {
namespace {

// Builds text nested depth levels deep, alternating arrays and objects from the outside in. For
// depth 3 the loops give "[", "{\"a\":", "[", then inner, then "]", "}", "]", which is
// [{"a":[1]}].
std::string nested(int depth, const std::string& inner = "1") {
  std::string text;
  for (int i = 0; i < depth; ++i) text += i % 2 ? "{\"a\":" : "[";
  text += inner;
  for (int i = depth - 1; i >= 0; --i) text += i % 2 ? "}" : "]";
  return text;
}

TEST(BoundedJsonTest, RefusesNestingBeyondTheDepthAndInvalidText) {
  struct Case {
    std::string text;
    bool isParsed;
  };
  const Case cases[] = {
      {R"({"action":"tap","textOffset":3})", true},
      {nested(kMaxJsonDepth), true},
      {nested(kMaxJsonDepth + 1), false},
      {std::string(1'000'000, '['), false},
      {"{\"a\": ", false},
      {"[1,2] trailing", false},
      {"", false},
  };
  // A failing case prints only the first 40 characters, because the million-bracket case would
  // flood the log.
  for (const auto& c : cases) {
    EXPECT_EQ(parseBoundedJson(c.text).has_value(), c.isParsed) << c.text.substr(0, 40);
  }
  // An accepted document must equal the library parse too, not just parse.
  EXPECT_EQ(*parseBoundedJson(R"({"a":[1,{"b":null}]})"),
            nlohmann::json::parse(R"({"a":[1,{"b":null}]})"));
}

}  // namespace
}  // namespace lumeno::platform
