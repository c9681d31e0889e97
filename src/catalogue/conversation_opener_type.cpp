/*
 * Keeps two tables in declaration order, the kinds and their case names, so one ordinal picks the
 * same entry in both. Lookups go both ways: by kind with an indexed read, and by name with a
 * linear scan.
 */
#include "catalogue/conversation_opener_type.h"

namespace lumeno::catalogue {

namespace {

using enum ConversationOpenerType;

// The size is fixed by the count constant, so adding an enum case means raising the count and
// extending both tables at matching positions.
constexpr std::array<ConversationOpenerType, kConversationOpenerTypeCount> kAll = {
    compliment,      joke,
    askHerSomething, gameBased,
    gameBasedNames,  gameBasedTruthAndLie,
    gameBasedEmoji,  gameBasedConfession,
    gameBasedRiddle, randomOpener,
    makePoem,        improve,
    reply,           bio,
};

// Indexed by ordinal.
constexpr std::array<std::string_view, kConversationOpenerTypeCount> kNames = {
    "compliment",      "joke",
    "askHerSomething", "gameBased",
    "gameBasedNames",  "gameBasedTruthAndLie",
    "gameBasedEmoji",  "gameBasedConfession",
    "gameBasedRiddle", "randomOpener",
    "makePoem",        "improve",
    "reply",           "bio",
};

}  // namespace

const std::array<ConversationOpenerType, kConversationOpenerTypeCount>&
allConversationOpenerTypes() {
  return kAll;
}

std::string_view name(ConversationOpenerType type) {
  // at() throws std::out_of_range for an ordinal past the table instead of reading beyond it.
  return kNames.at(ordinal(type));
}

std::optional<ConversationOpenerType> conversationOpenerTypeNamed(std::string_view text) {
  // Exact comparison, so "joke" returns joke while "Joke" returns nullopt.
  for (auto type : kAll) {
    if (name(type) == text) return type;
  }
  return std::nullopt;
}

}  // namespace lumeno::catalogue
