#include "platform/secrets.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

namespace lumeno::platform {

namespace {

// A key saved, replaced, and another from the environment: a handful, never a growing list.
constexpr std::size_t kMaxSecrets = 8;
constexpr std::size_t kPiece = kSecretPieceBytes;
static_assert(kPiece == sizeof(std::uint64_t), "a piece is looked up as one 64-bit word");

std::uint64_t word(const char* bytes) {
  std::uint64_t value = 0;
  std::memcpy(&value, bytes, kPiece);
  return value;
}

// The secret as it stands inside a JSON string (a frame, a console line quoting an answer).
std::string jsonEscaped(std::string_view secret) {
  std::string escaped;
  for (const char c : secret) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace

// Every piece of some secrets, for a quick look-up at each byte of a long text.
class SecretPieces {
 public:
  explicit SecretPieces(const std::deque<std::string>& secrets) {
    for (const auto& secret : secrets) {
      for (const std::string& form : {secret, jsonEscaped(secret)}) {
        if (form.size() < kPiece || std::ranges::find(forms_, form) != forms_.end()) continue;
        for (std::size_t at = 0; at + kPiece <= form.size(); ++at) {
          const std::uint64_t piece = word(form.data() + at);
          pieces_.insert(piece);
          mayBePiece_.set(slot(piece));
        }
        forms_.push_back(form);
      }
    }
  }

  bool isEmpty() const { return forms_.empty(); }

  // The runs of `text` covered by pieces, in order, as [begin, end) byte offsets; pieces that
  // overlap or touch make one run.
  std::vector<std::pair<std::size_t, std::size_t>> coveredRuns(std::string_view text) const {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t at = 0; at + kPiece <= text.size(); ++at) {
      const std::uint64_t piece = word(text.data() + at);
      if (!mayBePiece_.test(slot(piece)) || !pieces_.contains(piece)) continue;
      if (!runs.empty() && at <= runs.back().second) {
        runs.back().second = at + kPiece;
      } else {
        runs.emplace_back(at, at + kPiece);
      }
    }
    return runs;
  }

  // Whether `start`, shorter than a piece, is how a piece of a secret begins.
  bool beginsPiece(std::string_view start) const {
    for (const auto& form : forms_) {
      const std::string_view starts(form.data(), form.size() - kPiece + start.size());
      if (starts.find(start) != std::string_view::npos) return true;
    }
    return false;
  }

 private:
  // A filter of 2^16 bits in front of the set: most bytes of a long text are passed by one test.
  static std::size_t slot(std::uint64_t piece) {
    return static_cast<std::size_t>((piece * 0x9E3779B97F4A7C15ULL) >> 48);
  }

  std::vector<std::string> forms_;
  std::unordered_set<std::uint64_t> pieces_;
  std::bitset<1 << 16> mayBePiece_;
};

namespace {

struct Registry {
  std::mutex mutex;
  std::deque<std::string> secrets;
  // Rebuilt whenever a secret is added; readers keep the one they took.
  std::shared_ptr<const SecretPieces> pieces = std::make_shared<SecretPieces>(secrets);
};

Registry& registry() {
  static Registry shared;
  return shared;
}

std::shared_ptr<const SecretPieces> registeredPieces() {
  auto& shared = registry();
  std::lock_guard lock(shared.mutex);
  return shared.pieces;
}

// `text` up to `end` with each run before it masked; runs must end by `end`.
std::string masked(std::string_view text, std::size_t end,
                   const std::vector<std::pair<std::size_t, std::size_t>>& runs) {
  std::string shown;
  shown.reserve(end);
  std::size_t at = 0;
  for (const auto& [begin, runEnd] : runs) {
    if (runEnd > end) break;
    shown.append(text.substr(at, begin - at));
    shown.append(kMaskedSecret);
    at = runEnd;
  }
  shown.append(text.substr(at, end - at));
  return shown;
}

std::string maskWith(std::string text, const SecretPieces& pieces) {
  if (pieces.isEmpty()) return text;
  const auto runs = pieces.coveredRuns(text);
  if (runs.empty()) return text;
  return masked(text, text.size(), runs);
}

}  // namespace

void addSecret(std::string_view secret) {
  if (secret.size() < kMinSecretBytes) return;
  auto& shared = registry();
  std::lock_guard lock(shared.mutex);
  if (std::ranges::find(shared.secrets, secret) != shared.secrets.end()) return;
  if (shared.secrets.size() == kMaxSecrets) shared.secrets.pop_front();
  shared.secrets.emplace_back(secret);
  shared.pieces = std::make_shared<SecretPieces>(shared.secrets);
}

std::string maskSecrets(std::string text) {
  return maskWith(std::move(text), *registeredPieces());
}

std::string maskSecret(std::string text, std::string_view secret) {
  if (secret.empty()) return text;
  if (secret.size() >= kMinSecretBytes) {
    return maskWith(std::move(text), SecretPieces({std::string(secret)}));
  }
  // Too short to have pieces: only where it stands whole.
  for (auto at = text.find(secret); at != std::string::npos;
       at = text.find(secret, at + kMaskedSecret.size())) {
    text.replace(at, secret.size(), kMaskedSecret);
  }
  return text;
}

SecretMaskingStream::SecretMaskingStream() = default;
SecretMaskingStream::SecretMaskingStream(std::string_view secret)
    : secret_(std::make_shared<SecretPieces>(std::deque<std::string>{std::string(secret)})) {}
SecretMaskingStream::~SecretMaskingStream() = default;
SecretMaskingStream::SecretMaskingStream(SecretMaskingStream&&) noexcept = default;
SecretMaskingStream& SecretMaskingStream::operator=(SecretMaskingStream&&) noexcept = default;

std::shared_ptr<const SecretPieces> SecretMaskingStream::pieces() const {
  return secret_ ? secret_ : registeredPieces();
}

std::string SecretMaskingStream::add(std::string_view piece) {
  held_.append(piece);
  const auto pieces = this->pieces();
  if (pieces->isEmpty()) return std::exchange(held_, {});
  // Bytes from `cut` on may still be covered once more arrives: the first end of the text that
  // begins a piece...
  std::size_t cut = held_.size();
  for (std::size_t at = held_.size() >= kPiece ? held_.size() - kPiece + 1 : 0; at < held_.size();
       ++at) {
    if (pieces->beginsPiece(std::string_view(held_).substr(at))) {
      cut = at;
      break;
    }
  }
  // ...and a run that reaches it, which may grow into one with it (a run is masked as one).
  const auto runs = pieces->coveredRuns(held_);
  for (const auto& [begin, end] : runs) {
    if (end >= cut) {
      cut = std::min(cut, begin);
      break;
    }
  }
  std::string shown = masked(held_, cut, runs);
  held_.erase(0, cut);
  return shown;
}

std::string SecretMaskingStream::finish() {
  return maskWith(std::exchange(held_, {}), *pieces());
}

}  // namespace lumeno::platform
