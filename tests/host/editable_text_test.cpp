#include "host/editable_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace lumeno::host {
namespace {

TEST(EditableTextTest, EditsAtTheInsertionPoint) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t insertionPoint;
    std::function<void(EditableText&)> edit;
    std::string expectedText;
    std::size_t expectedInsertionPoint;
  };
  const std::int64_t most = std::numeric_limits<std::int64_t>::max();
  const std::int64_t least = std::numeric_limits<std::int64_t>::min();
  const std::vector<Case> cases = {
      {"insert in the middle", "abc", 2, [](auto& f) { f.insert("XY"); }, "abXYc", 4},
      {"insert emoji", "ab", 1, [](auto& f) { f.insert("👩‍👩‍👧"); },
       "a👩‍👩‍👧b", 2},
      {"insert a mark that joins the letter before", "e", 1, [](auto& f) { f.insert("\u0301"); },
       "e\u0301", 1},
      {"delete one cluster", "a👩‍👩‍👧b", 2, [](auto& f) { f.deleteBackward(); }, "ab",
       1},
      {"delete at the start does nothing", "ab", 0, [](auto& f) { f.deleteBackward(); }, "ab", 0},
      {"delete in an empty field", "", 0, [](auto& f) { f.deleteBackward(); }, "", 0},
      {"move forward", "hello", 1, [](auto& f) { f.moveBy(2); }, "hello", 3},
      {"move past the end stops there", "hello", 1, [](auto& f) { f.moveBy(1000); }, "hello", 5},
      {"move backward", "hello", 4, [](auto& f) { f.moveBy(-3); }, "hello", 1},
      {"move before the start stops there", "hello", 2, [](auto& f) { f.moveBy(-9); }, "hello", 0},
      {"largest offset", "hi", 0, [&](auto& f) { f.moveBy(most); }, "hi", 2},
      {"smallest offset", "hi", 2, [&](auto& f) { f.moveBy(least); }, "hi", 0},
      {"cursor set past the end", "hi", 0, [](auto& f) { f.setInsertionPoint(99); }, "hi", 2},
      {"whole text replaced", "old", 0, [](auto& f) { f.setText("new 🇫🇷"); }, "new 🇫🇷", 5},
  };
  for (const auto& c : cases) {
    EditableText field(c.text);
    field.setInsertionPoint(c.insertionPoint);
    c.edit(field);
    EXPECT_EQ(field.text(), c.expectedText) << c.name;
    EXPECT_EQ(field.insertionPoint(), c.expectedInsertionPoint) << c.name;
  }
}

TEST(EditableTextTest, ContextIsSplitAtTheInsertionPoint) {
  struct Case {
    std::string text;
    std::size_t insertionPoint;
    std::optional<std::size_t> limit;
    std::optional<std::string> before;
    std::optional<std::string> after;
  };
  const std::vector<Case> cases = {
      {"abc", 2, std::nullopt, "ab", "c"},
      {"hello", 5, std::nullopt, "hello", std::nullopt},
      {"hello", 0, std::nullopt, std::nullopt, "hello"},
      {"", 0, std::nullopt, std::nullopt, std::nullopt},
      {"one two three", 7, 3, "two", " th"},
      {"a👩‍👩‍👧b", 2, 1, "👩‍👩‍👧", "b"},
      {"abc", 1, 0, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EditableText field(c.text);
    field.setInsertionPoint(c.insertionPoint);
    EXPECT_EQ(field.before(c.limit), c.before) << c.text << " at " << c.insertionPoint;
    EXPECT_EQ(field.after(c.limit), c.after) << c.text << " at " << c.insertionPoint;
  }
}

}  // namespace
}  // namespace lumeno::host
