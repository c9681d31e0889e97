/*
 * Tests EditableText, a field whose insertion point is counted in grapheme clusters, first with
 * fixed cases and then against ReferenceText, which finds every position by segmenting from the
 * start of the text. The random test sends both through the same seeded sequence of inserts,
 * deletes, moves, cursor sets and text replacements. After each step it asserts that both have
 * equal text, insertion point, byte offset and limited context on each side. escaped prints bytes
 * readably, so the logged steps of a failing seed can be read back.
 */
#include "host/editable_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/unicode_text.h"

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
  // The extreme offsets check that moveBy clamps to the ends of the text: 2 for the largest, 0 for
  // the smallest.
  const std::int64_t most = std::numeric_limits<std::int64_t>::max();
  const std::int64_t least = std::numeric_limits<std::int64_t>::min();
  // The emoji joined by ZWJ is one cluster, so the point goes from 1 to 2. The combining mark
  // merges with "e", so the count and the point stay at 1. setText moves the point to the end:
  // "new 🇫🇷" is n, e, w, space and the flag, which makes 5.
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
  // An empty side is reported as nullopt rather than "". For "one two three" at 7 with limit 3,
  // before takes clusters 4 to 7, "two", and after takes clusters 7 to 10, " th". A limit of 0
  // leaves both sides empty.
  const std::vector<Case> cases = {
      {"abc", 2, std::nullopt, "ab", "c"},
      {"hello", 5, std::nullopt, "hello", std::nullopt},
      {"hello", 0, std::nullopt, std::nullopt, "hello"},
      {"", 0, std::nullopt, std::nullopt, std::nullopt},
      {"one two three", 7, 3, "two", " th"},
      {"a👩‍👩‍👧b", 2, 1, "👩‍👩‍👧", "b"},
      {"abc", 1, 0, std::nullopt, std::nullopt},
      // A long cluster before the insertion point, after a CR LF and after a prefix joined to the
      // letter that follows it: each stays one cluster.
      {"x\r\n👨🏽‍👩🏽‍👧🏽‍👦🏽", 3, 2,
       "\r\n👨🏽‍👩🏽‍👧🏽‍👦🏽", std::nullopt},
      {"x\u0600a👨🏽‍👩🏽‍👧🏽‍👦🏽", 3, 2,
       "\u0600a👨🏽‍👩🏽‍👧🏽‍👦🏽", std::nullopt},
  };
  for (const auto& c : cases) {
    EditableText field(c.text);
    field.setInsertionPoint(c.insertionPoint);
    EXPECT_EQ(field.before(c.limit), c.before) << c.text << " at " << c.insertionPoint;
    EXPECT_EQ(field.after(c.limit), c.after) << c.text << " at " << c.insertionPoint;
  }
}

// The plain way to keep a field: every position is found by segmenting from the start of the text.
class ReferenceText {
 public:
  // Goes through setText, so a new reference starts with the point at the end, as EditableText
  // does in the "whole text replaced" case.
  explicit ReferenceText(std::string text) { setText(std::move(text)); }

  void setText(std::string text) {
    text_ = std::move(text);
    insertionPoint_ = platform::graphemeCount(text_);
  }
  void setInsertionPoint(std::size_t clusters) {
    insertionPoint_ = std::min(clusters, platform::graphemeCount(text_));
  }
  // Without a limit, the whole text before the point is returned. With a limit, the start is
  // clamped at 0. For example, point 7 with limit 3 gives start 4 and a slice of 3 clusters, while
  // limit 10 gives start 0.
  std::optional<std::string> before(std::optional<std::size_t> limit) const {
    const std::size_t start =
        insertionPoint_ - std::min(limit.value_or(insertionPoint_), insertionPoint_);
    return presentUnlessEmpty(platform::graphemeSlice(text_, start, insertionPoint_ - start));
  }
  std::optional<std::string> after(std::optional<std::size_t> limit) const {
    // With no limit, kTextEnd is passed as the count, so the slice runs to the end of the text.
    return presentUnlessEmpty(
        platform::graphemeSlice(text_, insertionPoint_, limit.value_or(platform::kTextEnd)));
  }
  // The point is recounted over the prefix that ends after the inserted bytes, not advanced by the
  // clusters in the inserted text, because those can merge with their neighbours. Inserting U+0301
  // after "e" leaves the count at 1.
  void insert(std::string_view text) {
    const std::size_t offset = platform::graphemeOffset(text_, insertionPoint_);
    text_.insert(offset, text);
    insertionPoint_ =
        platform::graphemeCount(std::string_view(text_).substr(0, offset + text.size()));
  }
  // Removes the bytes of the one cluster just before the point.
  void deleteBackward() {
    if (insertionPoint_ == 0) return;
    const std::size_t start = platform::graphemeOffset(text_, insertionPoint_ - 1);
    const std::size_t end = platform::graphemeOffset(text_, insertionPoint_);
    text_.erase(start, end - start);
    --insertionPoint_;
  }
  void moveBy(std::int64_t offset) {
    // The sum is signed, so a negative result is clamped to 0 here, and setInsertionPoint clamps
    // any overshoot to the cluster count.
    const auto target = static_cast<std::int64_t>(insertionPoint_) + offset;
    setInsertionPoint(static_cast<std::size_t>(std::max<std::int64_t>(target, 0)));
  }

  const std::string& text() const { return text_; }
  std::size_t insertionPoint() const { return insertionPoint_; }

 private:
  // Turns an empty slice into nullopt, matching the absent contexts EditableText is expected to
  // return.
  static std::optional<std::string> presentUnlessEmpty(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return std::string(text);
  }

  std::string text_;
  std::size_t insertionPoint_ = 0;
};

// Shows control characters and bytes outside ASCII as escapes, so a failing case can be read.
std::string escaped(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      shown += c;
    } else {
      constexpr char kHex[] = "0123456789abcdef";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    }
  }
  return shown;
}

TEST(EditableTextTest, RandomEditsMatchSegmentingFromTheStart) {
  // Pieces whose clusters reach across their neighbours: marks and skin tones that join the
  // cluster before them, regional indicators that pair by the parity of their run, emoji joined
  // by ZWJ, CR LF, a virama joining consonants, a prefix joining the cluster after it, and
  // ill-formed bytes (one that completes the sequence before it).
  // clang-format off
  const std::vector<std::string> pieces = {
      "a", "b", " ", "hello ", "\r", "\n", "\r\n", "x\r", "\u0301", "\u200d", "👩", "👧", "🏽",
      "🇫", "🇷", "🇫🇷", "❤️", "👩‍👩‍👧", "é", "e\u0301", "\u0915", "\u094d", "\u0915\u094d",
      "\u0600", "\u1100", "\u1161", "\u11a8", "\xe2", "\x82\xac", "\xff"};
  // clang-format on
  for (unsigned seed = 1; seed <= 400; ++seed) {
    // A new generator for each seed, so the seed printed with a failure repeats the exact same
    // steps.
    std::mt19937 random(seed);
    // Draws uniformly from 0 to n-1; n must be at least 1.
    const auto pick = [&](std::size_t n) {
      return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    // Joins between 0 and most pieces, so empty texts are covered too.
    const auto someText = [&](std::size_t most) {
      std::string text;
      for (std::size_t n = pick(most + 1); n > 0; --n) text += pieces[pick(pieces.size())];
      return text;
    };
    // One draw in four has no limit; the others use a limit from 0 to 5, which includes the limit
    // 0 that empties both sides.
    const auto someLimit = [&]() -> std::optional<std::size_t> {
      if (pick(4) == 0) return std::nullopt;
      return pick(6);
    };

    const std::string start = someText(12);
    EditableText field(start);
    ReferenceText reference(start);
    std::string log = "start \"" + escaped(start) + "\"";
    for (int step = 0; step < 60; ++step) {
      // Values 0 and 1 both insert, which doubles the weight of inserts; value 6 changes nothing,
      // but the checks below still run.
      switch (pick(7)) {
        case 0:
        case 1: {
          const std::string inserted = someText(3);
          field.insert(inserted);
          reference.insert(inserted);
          log += "; insert \"" + escaped(inserted) + "\"";
          break;
        }
        case 2:
          field.deleteBackward();
          reference.deleteBackward();
          log += "; deleteBackward";
          break;
        case 3: {
          // Short moves from -6 to 6 clusters.
          const auto offset = static_cast<std::int64_t>(pick(13)) - 6;
          field.moveBy(offset);
          reference.moveBy(offset);
          log += "; moveBy " + std::to_string(offset);
          break;
        }
        case 4: {
          // Reaches up to 19 clusters past the current point, so it often lands past the end and
          // tests clamping.
          const std::size_t clusters = pick(reference.insertionPoint() + 20);
          field.setInsertionPoint(clusters);
          reference.setInsertionPoint(clusters);
          log += "; setInsertionPoint " + std::to_string(clusters);
          break;
        }
        case 5:
          // One time in ten the whole text is replaced; otherwise this is a long move.
          if (pick(10) == 0) {
            const std::string text = someText(12);
            field.setText(text);
            reference.setText(text);
            log += "; setText \"" + escaped(text) + "\"";
          } else {
            // Far enough to reach past the stretch segmented first, or the end of the text.
            const auto offset = static_cast<std::int64_t>(pick(81)) - 40;
            field.moveBy(offset);
            reference.moveBy(offset);
            log += "; moveBy " + std::to_string(offset);
          }
          break;
        default:
          break;
      }
      // Escaped forms are compared so that a failure prints readable text instead of raw bytes.
      ASSERT_EQ(escaped(field.text()), escaped(reference.text())) << "seed " << seed << ": " << log;
      ASSERT_EQ(field.insertionPoint(), reference.insertionPoint())
          << "seed " << seed << ": " << log;
      // insertionOffset is a byte offset, checked against where the reference's cluster position
      // falls in its text.
      ASSERT_EQ(field.insertionOffset(),
                platform::graphemeOffset(reference.text(), reference.insertionPoint()))
          << "seed " << seed << ": " << log;
      // A new limit is drawn at each step, so before and after are checked with many limits on
      // each text.
      const auto limit = someLimit();
      ASSERT_EQ(field.before(limit), reference.before(limit))
          << "seed " << seed << ", limit " << limit.value_or(99) << ": " << log;
      ASSERT_EQ(field.after(limit), reference.after(limit))
          << "seed " << seed << ", limit " << limit.value_or(99) << ": " << log;
    }
  }
}

}  // namespace
}  // namespace lumeno::host
