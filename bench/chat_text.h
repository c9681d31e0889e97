#pragma once
// Sample chat text for benchmarks that need a long, realistic field: words, accents, emoji
// sequences, flags and skin tones, repeated to at least the size asked for.

#include <cstddef>
#include <string>

namespace lumeno::bench {

inline std::string chatText(std::size_t bytes) {
  const std::string piece =
      "Hey 👋 café crème? 👩‍👩‍👧 🇫🇷🇮🇹 je t'aime ❤️ 👍🏽 "
      "naïve ";
  std::string text;
  text.reserve(bytes + piece.size());
  while (text.size() < bytes) text += piece;
  return text;
}

}  // namespace lumeno::bench
