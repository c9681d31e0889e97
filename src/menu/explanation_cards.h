#pragma once
// Which explanation cards are still shown. A card is named by its digest, sha256Hex of its hint
// text, so pages with the same hint share one card. Each showing is counted under
// "<digest>_count"; the fourth retires the card, as does "Got it!". Retired digests are kept in
// "dismissKeys", joined by ";". Both live in the shared suite, so the containing app sees them.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "keyboard/shared_settings.h"

namespace lumeno::menu {

// Showings of a card before it retires itself.
inline constexpr std::int64_t kHintShowings = 3;

class ExplanationCards {
 public:
  // `settings` may be null (the shared suite could not be opened): the cards are then counted in
  // memory for as long as this object lives. Otherwise it must outlive this object.
  explicit ExplanationCards(keyboard::SharedSettings* settings) : settings_(settings) {}

  // "" when nothing is retired.
  std::string dismissedKeys() const;
  bool isDismissed(std::string_view digest) const;
  std::int64_t shownCount(std::string_view digest) const;

  // One more showing; the fourth retires the card.
  void countAppearance(const std::string& digest);
  // Retires the card at once; a digest already listed is not listed twice.
  void dismiss(const std::string& digest);

 private:
  void setDismissedKeys(const std::string& keys);

  keyboard::SharedSettings* settings_;
  std::string memoryDismissedKeys_;
  std::map<std::string, std::int64_t, std::less<>> memoryCounts_;
};

}  // namespace lumeno::menu
