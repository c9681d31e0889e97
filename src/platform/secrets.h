#pragma once
// Texts that must never be shown, such as the API key in use: an upstream that echoes
// "Bearer <key>" in an error or an answer must not put it on the console or on the phone's screen.
// Every console line has them masked, and so does every frame the simulator sends. Safe from any
// thread.

#include <string>
#include <string_view>

namespace lumeno::platform {

// Keys shorter than this are not masked: they would mask ordinary words.
inline constexpr std::size_t kMinSecretBytes = 8;

// Masks `secret` from now on (the last few added, at most).
void addSecret(std::string_view secret);
// `text` with every secret added replaced by "••••".
std::string maskSecrets(std::string text);

}  // namespace lumeno::platform
