#pragma once
// The kind of text a page asks the language model for. The ordinal (0 to 13, in declaration
// order) indexes the per-kind tables of the prompt builder and the completion client, so the
// order of the cases must never change.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace lumeno::catalogue {

enum class ConversationOpenerType {
  compliment,
  joke,
  askHerSomething,
  gameBased,
  gameBasedNames,
  gameBasedTruthAndLie,
  gameBasedEmoji,
  gameBasedConfession,
  gameBasedRiddle,
  randomOpener,
  makePoem,
  improve,
  reply,
  bio,
};

inline constexpr std::size_t kConversationOpenerTypeCount = 14;

inline constexpr std::size_t ordinal(ConversationOpenerType type) {
  return static_cast<std::size_t>(type);
}

// Every kind in ordinal order.
const std::array<ConversationOpenerType, kConversationOpenerTypeCount>&
allConversationOpenerTypes();

// The case name as written in code, e.g. "gameBasedNames".
std::string_view name(ConversationOpenerType type);

// The kind with that case name (exact, case-sensitive); nothing for an unknown name.
std::optional<ConversationOpenerType> conversationOpenerTypeNamed(std::string_view name);

}  // namespace lumeno::catalogue
