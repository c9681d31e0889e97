/*
 * Checks the fixed mapping between ConversationOpenerType values, their ordinals, their names and
 * the allConversationOpenerTypes list, and that lookup by name is exact.
 */
#include "catalogue/conversation_opener_type.h"

#include <gtest/gtest.h>

namespace lumeno::catalogue {
namespace {

TEST(ConversationOpenerTypeTest, OrdinalsFollowDeclarationOrder) {
  struct Case {
    ConversationOpenerType type;
    std::size_t ordinal;
    std::string_view name;
  };
  // The table holds all 14 values in declaration order. The size check below ties it to the list,
  // so a new value fails the test until it is added here.
  const Case cases[] = {
      {ConversationOpenerType::compliment, 0, "compliment"},
      {ConversationOpenerType::joke, 1, "joke"},
      {ConversationOpenerType::askHerSomething, 2, "askHerSomething"},
      {ConversationOpenerType::gameBased, 3, "gameBased"},
      {ConversationOpenerType::gameBasedNames, 4, "gameBasedNames"},
      {ConversationOpenerType::gameBasedTruthAndLie, 5, "gameBasedTruthAndLie"},
      {ConversationOpenerType::gameBasedEmoji, 6, "gameBasedEmoji"},
      {ConversationOpenerType::gameBasedConfession, 7, "gameBasedConfession"},
      {ConversationOpenerType::gameBasedRiddle, 8, "gameBasedRiddle"},
      {ConversationOpenerType::randomOpener, 9, "randomOpener"},
      {ConversationOpenerType::makePoem, 10, "makePoem"},
      {ConversationOpenerType::improve, 11, "improve"},
      {ConversationOpenerType::reply, 12, "reply"},
      {ConversationOpenerType::bio, 13, "bio"},
  };
  ASSERT_EQ(std::size(cases), allConversationOpenerTypes().size());
  for (const auto& c : cases) {
    // Each case checks four directions: value to ordinal, ordinal to value, value to name, and
    // name to value.
    EXPECT_EQ(ordinal(c.type), c.ordinal) << c.name;
    EXPECT_EQ(allConversationOpenerTypes()[c.ordinal], c.type) << c.name;
    EXPECT_EQ(name(c.type), c.name);
    EXPECT_EQ(conversationOpenerTypeNamed(c.name), c.type);
  }
}

TEST(ConversationOpenerTypeTest, UnknownOrMiscasedNameFindsNothing) {
  // Wrong case, a partial word, a trailing space, an extra letter and the empty string all find
  // nothing.
  for (std::string_view text : {"", "Joke", "poem", "joke ", "bios"}) {
    EXPECT_EQ(conversationOpenerTypeNamed(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace lumeno::catalogue
