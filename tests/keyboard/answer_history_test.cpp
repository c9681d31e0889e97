/*
 * Tests AnswerHistory, a list of kept answers stored in a shared-suite DefaultsStore, along with
 * favourites, text replacement, forgetting, clearing and the on/off switch. The tests treat keep's
 * outer result as the call's success and its inner optional as the new id, which is empty when
 * nothing was kept (history off, empty text or oversized text). Several tests open a second
 * AnswerHistory on the same suite to check that writes are visible to another handle, including
 * two threads keeping answers at once.
 */
#include "keyboard/answer_history.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "fakes/fresh_defaults_store.h"
#include "platform/text_list_encoding.h"

namespace lumeno::keyboard {
namespace {

// Only the text and the time vary between answers; the feature, page and tone stay fixed.
KeptAnswer answer(std::string text, std::int64_t time = 1'800'000'000) {
  return {.text = std::move(text),
          .feature = "Openers",
          .page = "Use her name in a poem",
          .tone = "flirty",
          .time = time};
}

std::vector<std::string> texts(const std::vector<KeptAnswer>& entries) {
  std::vector<std::string> texts;
  for (const auto& entry : entries) texts.push_back(entry.text);
  return texts;
}

class AnswerHistoryTest : public testing::Test {
 protected:
  // The fixture uses the shared suite, which the containing app also reads.
  platform::DefaultsStore store_ = fakes::freshDefaultsStore(platform::DefaultsStore::kSharedSuite);
  AnswerHistory history_{store_};
};

TEST_F(AnswerHistoryTest, KeepsNewestFirstWithWhatItWasFor) {
  EXPECT_TRUE(history_.isOn()) << "on until switched off";
  EXPECT_TRUE(history_.entries().empty());
  // Times 100 and 200; entries come back newest first, so the second answer is at index 0.
  const auto first = history_.keep(answer("Hi Anna", 100));
  const auto second = history_.keep(answer("Anna, you rhyme with banana", 200));
  ASSERT_TRUE(first && *first && second && *second);
  EXPECT_NE(**first, **second);

  const auto entries = history_.entries();
  ASSERT_EQ(entries.size(), 2u);
  // The stored id is the one keep returned, and all the other fields come back as given.
  EXPECT_EQ(entries[0], (KeptAnswer{.id = **second,
                                    .text = "Anna, you rhyme with banana",
                                    .feature = "Openers",
                                    .page = "Use her name in a poem",
                                    .tone = "flirty",
                                    .time = 200}));
  EXPECT_EQ(entries[1].text, "Hi Anna");

  // Another handle on the same suite (the containing app) sees them.
  AnswerHistory app(store_);
  EXPECT_EQ(texts(app.entries()), texts(entries));
}

TEST_F(AnswerHistoryTest, StarsReplacesAndForgets) {
  const auto a = **history_.keep(answer("a"));
  const auto b = **history_.keep(answer("b"));
  ASSERT_TRUE(history_.setFavourite(a, true));
  EXPECT_EQ(texts(history_.favourites()), std::vector<std::string>{"a"});
  // Replacing the text keeps the answer a favourite.
  ASSERT_TRUE(history_.replaceText(a, "a2"));
  EXPECT_EQ(texts(history_.favourites()), std::vector<std::string>{"a2"});
  ASSERT_TRUE(history_.setFavourite(a, false));
  EXPECT_TRUE(history_.favourites().empty());
  ASSERT_TRUE(history_.forget(b));
  EXPECT_EQ(texts(history_.entries()), std::vector<std::string>{"a2"});
  // Unknown ids change nothing.
  ASSERT_TRUE(history_.forget(999));
  ASSERT_TRUE(history_.setFavourite(999, true));
  ASSERT_TRUE(history_.replaceText(999, "x"));
  EXPECT_EQ(texts(history_.entries()), std::vector<std::string>{"a2"});
}

TEST_F(AnswerHistoryTest, ClearForgetsEverythingAndIdsStayUnique) {
  const auto a = **history_.keep(answer("a"));
  ASSERT_TRUE(history_.setFavourite(a, true));
  ASSERT_TRUE(history_.clear());
  EXPECT_TRUE(history_.entries().empty());
  EXPECT_TRUE(history_.favourites().empty());
  // A new id after clear differs from the cleared one, so ids are not reused.
  EXPECT_NE(**history_.keep(answer("b")), a);
}

TEST_F(AnswerHistoryTest, OffKeepsNothingAndKeepsWhatWasThere) {
  ASSERT_TRUE(history_.keep(answer("before")));
  ASSERT_TRUE(history_.setOn(false));
  EXPECT_FALSE(history_.isOn());
  // The switch is stored as the integer 0 under keepsAnswerHistory in the same store.
  EXPECT_EQ(store_.integer("keepsAnswerHistory"), 0);
  const auto kept = history_.keep(answer("while off"));
  ASSERT_TRUE(kept);
  // The call succeeds but keeps nothing, so there is no id.
  EXPECT_EQ(*kept, std::nullopt);
  EXPECT_EQ(texts(history_.entries()), std::vector<std::string>{"before"});
  ASSERT_TRUE(history_.setOn(true));
  ASSERT_TRUE(history_.keep(answer("after")));
  EXPECT_EQ(texts(history_.entries()), (std::vector<std::string>{"after", "before"}));
}

TEST_F(AnswerHistoryTest, EmptyAndOversizedAnswersAreNotKept) {
  EXPECT_EQ(*history_.keep(answer("")), std::nullopt);
  // The maximum size is inclusive: kKeptAnswerMaximumSize bytes are kept, one byte more is not.
  EXPECT_EQ(*history_.keep(answer(std::string(kKeptAnswerMaximumSize + 1, 'x'))), std::nullopt);
  EXPECT_NE(*history_.keep(answer(std::string(kKeptAnswerMaximumSize, 'x'))), std::nullopt);
  EXPECT_EQ(history_.entries().size(), 1u);
}

TEST_F(AnswerHistoryTest, KeepsTheLast500AndFavouritesLongest) {
  const auto starred = **history_.keep(answer("starred"));
  ASSERT_TRUE(history_.setFavourite(starred, true));
  ASSERT_TRUE(history_.keep(answer("oldest plain")));
  // The starred answer, "oldest plain" and 499 more make 501 entries against a limit of 500, so
  // one must go. The newest is "answer 498", and "oldest plain" is dropped rather than the even
  // older starred answer.
  for (std::size_t i = 0; i < kAnswerHistoryLimit - 1; ++i) {
    ASSERT_TRUE(history_.keep(answer("answer " + std::to_string(i))));
  }
  const auto entries = history_.entries();
  ASSERT_EQ(entries.size(), kAnswerHistoryLimit);
  EXPECT_EQ(entries.front().text, "answer 498");
  EXPECT_EQ(entries.back().text, "starred") << "the oldest plain answer went first";
  EXPECT_EQ(entries[entries.size() - 2].text, "answer 0");
}

TEST_F(AnswerHistoryTest, AnswersWithAnyBytesSurvive) {
  // The text contains a newline, quotes, colons, a control byte and an emoji, and must come back
  // byte for byte.
  const std::string text = "two\nlines, \"quotes\", 3:colons\x01 and 🧗";
  ASSERT_TRUE(history_.keep(answer(text)));
  EXPECT_EQ(history_.entries().front().text, text);
}

// The keyboard and the containing app keep answers through handles of their own.
TEST_F(AnswerHistoryTest, TwoHandlesKeepingAtOnceLoseNoAnswer) {
  constexpr int kEach = 40;
  auto keepAll = [&](const std::string& prefix) {
    // Each thread opens its own handle on the same directory and suite, as the keyboard and the
    // app each do.
    auto store = platform::DefaultsStore::openIn(store_.file().parent_path(), store_.suite());
    ASSERT_TRUE(store);
    AnswerHistory history(*store);
    for (int i = 0; i < kEach; ++i) {
      auto kept = history.keep(answer(prefix + std::to_string(i)));
      ASSERT_TRUE(kept);
      ASSERT_TRUE(kept->has_value());
    }
  };
  std::thread keyboard(keepAll, "keyboard ");
  keepAll("app ");
  keyboard.join();

  const auto entries = history_.entries();
  // All 80 answers must be present with 80 distinct ids; a lost write or a reused id would shrink
  // the count.
  EXPECT_EQ(entries.size(), 2u * kEach);
  std::set<std::int64_t> ids;
  for (const auto& entry : entries) ids.insert(entry.id);
  EXPECT_EQ(ids.size(), entries.size());
}

TEST_F(AnswerHistoryTest, UndecodableEntriesAreSkipped) {
  ASSERT_TRUE(history_.keep(answer("good")));
  auto stored = *store_.textList("answerHistory");
  // Places one string that is not an encoded list and one encoded list that AnswerHistory rejects
  // ahead of the good entry.
  stored.insert(stored.begin(),
                {"garbage", platform::encodeTextList({"x", "1", "", "", "", "0", "t"})});
  ASSERT_TRUE(store_.setTextList("answerHistory", stored));
  EXPECT_EQ(texts(history_.entries()), std::vector<std::string>{"good"});
  ASSERT_TRUE(history_.keep(answer("newer")));
  // After the next keep, only the two decodable entries remain in the store, so the undecodable
  // ones were not written back.
  EXPECT_EQ(store_.textList("answerHistory")->size(), 2u);
}

}  // namespace
}  // namespace lumeno::keyboard
