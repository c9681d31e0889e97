#include "platform/secrets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumeno::platform {
namespace {

// Upper case and digits only, so that the lower-case text around it shares no two bytes with it.
constexpr std::string_view kKey = "SK9Q7XZ2LM8XW1RB6YC3VN0T4PD5";

// Whether `text` holds `length` bytes in a row of `key`.
bool holdsPieceOf(std::string_view text, std::string_view key, std::size_t length) {
  for (std::size_t at = 0; at + length <= key.size(); ++at) {
    if (text.find(key.substr(at, length)) != std::string_view::npos) return true;
  }
  return false;
}

TEST(SecretsTest, EveryPieceOfASecretIsMaskedWhereverItStands) {
  addSecret(kKey);
  const std::string key(kKey);
  struct Case {
    std::string text;
    std::string masked;
  };
  const std::vector<Case> cases = {
      {"bearer " + key + ".", "bearer ••••."},
      {key + key, "••••"},  // one run, one mask
      {key + " and " + key, "•••• and ••••"},
      {"cut short: " + key.substr(0, 20) + "...", "cut short: ••••..."},
      {"its end: ..." + key.substr(12), "its end: ...••••"},
      {"its middle: " + key.substr(5, 9) + "!", "its middle: ••••!"},
      {"eight bytes: " + key.substr(3, 8), "eight bytes: ••••"},
      {"seven bytes: " + key.substr(3, 7), "seven bytes: " + key.substr(3, 7)},
      {"", ""},
      {"nothing to hide", "nothing to hide"},
  };
  for (const auto& c : cases) EXPECT_EQ(maskSecrets(c.text), c.masked) << c.text;
}

TEST(SecretsTest, ASecretIsMaskedAsAJsonStringHoldsIt) {
  const std::string key = "sk-\"quoted\\slash-1234";
  addSecret(key);
  EXPECT_EQ(maskSecrets("{\"error\":\"sk-\\\"quoted\\\\slash-1234\"}"), "{\"error\":\"••••\"}");
  EXPECT_EQ(maskSecrets("raw " + key), "raw ••••");
}

TEST(SecretsTest, ASecretNotAddedIsMaskedWhenGiven) {
  EXPECT_EQ(
      maskSecret("provided: sk-given-abcdefgh, again sk-given-abcdefgh.", "sk-given-abcdefgh"),
      "provided: ••••, again ••••.");
  EXPECT_EQ(maskSecret("refused sk-1234 key", "sk-1234"), "refused •••• key")
      << "a short key is masked where it stands whole";
  EXPECT_EQ(maskSecret("nothing to hide", ""), "nothing to hide");
  EXPECT_EQ(maskSecrets("provided: sk-other-zyxwvuts"), "provided: sk-other-zyxwvuts")
      << "given once, not added";
}

// An upstream that echoes the key in pieces of every size: the text as it shows after each piece
// never holds two bytes of the key in a row, and all of it, once ended, is maskSecrets of the
// whole.
TEST(SecretsTest, AStreamShowsNoPieceOfASecretWhileItArrives) {
  const std::string key(kKey);
  const std::vector<std::string> texts = {
      "incorrect api key provided: " + key + ". try again.",
      key + " first, then words",
      "words, then the key cut short: " + key.substr(0, 20),
      "its end alone: " + key.substr(10),
      "twice: " + key + key + " done",
      "no key at all, just words",
  };
  for (const auto& text : texts) {
    for (std::size_t size = 1; size <= 10; ++size) {
      SecretMaskingStream stream(kKey);
      std::string shown;
      for (std::size_t at = 0; at < text.size(); at += size) {
        shown += stream.add(std::string_view(text).substr(at, size));
        EXPECT_FALSE(holdsPieceOf(shown, key, 2))
            << "pieces of " << size << ", after " << at + size << ": " << shown;
      }
      shown += stream.finish();
      EXPECT_EQ(shown, maskSecret(text, kKey)) << "pieces of " << size;
    }
  }
}

TEST(SecretsTest, AStreamHoldsBackOnlyWhatMayBeginASecret) {
  SecretMaskingStream stream(kKey);
  EXPECT_EQ(stream.add("hello there"), "hello there");
  EXPECT_EQ(stream.add(" SK9"), " ") << "the start of the key waits";
  EXPECT_EQ(stream.add("Q7x"), "SK9Q7x") << "and is shown once it is not the key";
  EXPECT_EQ(stream.add(std::string(kKey)), "");
  EXPECT_EQ(stream.add(" ok"), "•••• ok");
  EXPECT_EQ(stream.finish(), "");
}

TEST(SecretsTest, AStreamMasksTheSecretsAdded) {
  addSecret("~^|{}~#^|{}~#^|{}");
  SecretMaskingStream stream;
  std::string shown = stream.add("a key: ~^|{}~#");
  EXPECT_EQ(shown, "a key: ");
  shown += stream.add("^|{}~#^|{} and more");
  shown += stream.finish();
  EXPECT_EQ(shown, "a key: •••• and more");
}

}  // namespace
}  // namespace lumeno::platform
