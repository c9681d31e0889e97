/*
 * Checks StreamedAnswer, which is fed an answer in pieces through add, returns from each call the
 * part that can be written at once, and returns the rest from finish; cleaned and raw then give
 * the whole cleaned and unprocessed text. The main test demands that, however the answer is cut
 * into pieces, the written parts joined together equal what stripQuotes makes of the whole answer.
 * So a quote is only written once the characters after it settle whether it stays, and text
 * already written never has to be taken back.
 */
#include "menu/streamed_answer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/strip_quotes.h"

namespace lumeno::menu {
namespace {

// The UTF-8 characters of `text`, each a piece of its own.
std::vector<std::string> characters(const std::string& text) {
  std::vector<std::string> pieces;
  for (const char c : text) {
    // A byte of the form 10xxxxxx continues the character before it; any other byte starts a new
    // one.
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) {
      pieces.back() += c;
    } else {
      pieces.emplace_back(1, c);
    }
  }
  return pieces;
}

// What is written for `pieces`, piece by piece and at the end.
std::string written(const std::vector<std::string>& pieces) {
  StreamedAnswer answer;
  std::string all;
  for (const auto& piece : pieces) all += answer.add(piece);
  all += answer.finish();
  // Also demands that the written parts joined together equal cleaned().
  EXPECT_EQ(all, answer.cleaned());
  return all;
}

TEST(StreamedAnswerTest, WritesWhatTheWholeAnswerCleansTo) {
  const std::string answers[] = {
      "\"Hi there!\"",
      "I don't bite",
      "You're my \"type\" of person",
      "James' smile",
      "It's Chris'.",
      "say 'hello",
      "'Hey you'",
      "\"Hi\"\n",
      "\"\"''\"",
      "\u201cHi\u201d \u2018you\u2019",
      "\"Hey\" 😄 '\u00e9t\u00e9'",
      "a''b \"\"c",
      "",
  };
  for (const std::string& text : answers) {
    SCOPED_TRACE(text);
    const std::string expected = stripQuotes(text);
    const std::vector<std::string> chars = characters(text);
    EXPECT_EQ(written({text}), expected);
    EXPECT_EQ(written(chars), expected);
    // Every split into two pieces at a character boundary.
    for (std::size_t split = 0; split <= chars.size(); ++split) {
      std::string first;
      std::string second;
      for (std::size_t i = 0; i < chars.size(); ++i) (i < split ? first : second) += chars[i];
      EXPECT_EQ(written({first, second}), expected) << "split at " << split;
    }
  }
}

TEST(StreamedAnswerTest, QuotesWaitForTheCharacterAfterThem) {
  StreamedAnswer answer;
  // Nothing can be written yet: whether the quote stays depends on what follows.
  EXPECT_EQ(answer.add("\""), "") << "an opening quote is held back";
  EXPECT_EQ(answer.add("Hi"), "Hi");
  // The apostrophe at the end of "don'" is held back until the next piece.
  EXPECT_EQ(answer.add(" don'"), " don");
  // The following "t" makes it an apostrophe inside a word, so it is written then.
  EXPECT_EQ(answer.add("t"), "'t") << "a contraction's apostrophe comes once decided";
  EXPECT_EQ(answer.add(" you\""), " you");
  // The held closing quote is at the end of the answer, so it is dropped and finish writes
  // nothing.
  EXPECT_EQ(answer.finish(), "") << "a closing quote goes at the end";
  EXPECT_EQ(answer.cleaned(), "Hi don't you");
  EXPECT_EQ(answer.raw(), "\"Hi don't you\"");
}

}  // namespace
}  // namespace lumeno::menu
