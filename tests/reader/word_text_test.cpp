/*
 * Tests the repair of single OCR words and the test for a lone "!" read in place of the pronoun I.
 */
#include "reader/word_text.h"

#include <gtest/gtest.h>

#include <string>

namespace lumeno::reader {
namespace {

TEST(WordTextTest, RepairsThePronounAndTheEllipsisAndNothingElse) {
  const struct {
    std::string read, want;
  } cases[] = {
      {"|", "I"},           {"|think", "Ithink"},           {"|'m", "I'm"},    {"l", "I"},
      {"l'm", "I'm"},       {"l\u2019ll", "I\u2019ll"},     {"lam", "lam"},    {"like", "like"},
      {"|5", "|5"},         {"Wait...", "Wait\u2026"},      {"...", "\u2026"}, {"so..", "so.."},
      {"so....", "so...."}, {"a...b...", "a\u2026b\u2026"}, {"", ""},
  };
  // The streamed input names the failing case.
  for (const auto& c : cases) EXPECT_EQ(repairedWord(c.read), c.want) << c.read;
}

// Per these cases, a single "!" is the pronoun only with a word on each side.
TEST(WordTextTest, ALoneExclamationMarkBetweenWordsIsThePronoun) {
  EXPECT_TRUE(isPronounReadAsSign("what", "!", "will"));
  EXPECT_TRUE(isPronounReadAsSign("haha", "!", "wanted"));
  EXPECT_FALSE(isPronounReadAsSign("wow", "!", ""));    // at the line's end it ends the line
  EXPECT_FALSE(isPronounReadAsSign("", "!", "great"));  // first on the line
  EXPECT_FALSE(isPronounReadAsSign("wow", "!", "-"));
  EXPECT_FALSE(isPronounReadAsSign("what", "!!", "will"));
}

}  // namespace
}  // namespace lumeno::reader
