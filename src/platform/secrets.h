#pragma once
// Texts that must never be shown, such as the API key in use: an upstream that echoes
// "Bearer <key>" in an error or an answer must not put it on the console, on the phone's screen or
// in what a command prints. This is the one place that masks them; console lines, frames, the
// command's own output and the completion client's answers all go through it. Safe from any
// thread.
//
// Not only the whole secret is masked: every run of text made of pieces of kSecretPieceBytes
// bytes of a secret (its JSON-escaped form too) becomes one kMaskedSecret, so a key quoted cut
// short, or its end, shows nothing of it. A streamed text is masked by SecretMaskingStream, which
// holds back what may yet turn out to be part of a secret, so that no piece of a key shows while it
// arrives either.

#include <memory>
#include <string>
#include <string_view>

namespace lumeno::platform {

class SecretPieces;

// Keys shorter than this are not masked: they would mask ordinary words.
inline constexpr std::size_t kMinSecretBytes = 8;
// Every run of this many bytes found in a secret is masked: a long key quoted in part shows none of
// its pieces, and ordinary text hardly ever holds eight bytes of a random key.
inline constexpr std::size_t kSecretPieceBytes = kMinSecretBytes;
// What a masked run shows, whatever its length.
inline constexpr std::string_view kMaskedSecret = "••••";

// Masks `secret` from now on (the last few added, at most). Shorter than kMinSecretBytes: ignored.
void addSecret(std::string_view secret);
// `text` with every run of pieces of a secret added replaced by kMaskedSecret.
std::string maskSecrets(std::string text);
// `text` with the pieces of `secret` masked the same way, whether or not it was added; a secret
// shorter than a piece is masked only where it stands whole.
std::string maskSecret(std::string text, std::string_view secret);

// A text that arrives in pieces, masked as maskSecrets masks the whole of it: the pieces that
// add() and finish() return, joined, are maskSecrets of the pieces given, joined (while the
// secrets stay the same). What could still become part of a secret is held back: a run that might
// grow, or an end that begins a piece of one. With no secrets added nothing is held back.
class SecretMaskingStream {
 public:
  // Masks the secrets added (addSecret), as they are at each call.
  SecretMaskingStream();
  // Masks `secret` alone, as maskSecret does.
  explicit SecretMaskingStream(std::string_view secret);
  ~SecretMaskingStream();
  SecretMaskingStream(SecretMaskingStream&&) noexcept;
  SecretMaskingStream& operator=(SecretMaskingStream&&) noexcept;

  // What may be shown now that `piece` has arrived (often all of it, sometimes nothing).
  std::string add(std::string_view piece);
  // The text has ended: what was held back, masked.
  std::string finish();

 private:
  std::shared_ptr<const SecretPieces> pieces() const;

  std::shared_ptr<const SecretPieces> secret_;  // none: the secrets added
  std::string held_;
};

}  // namespace lumeno::platform
