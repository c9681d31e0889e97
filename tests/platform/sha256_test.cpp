/*
 * Checks that sha256Hex returns the exact lowercase hex digest for fixed inputs: an empty string,
 * short ASCII, a 56-byte ASCII string, a million repeated bytes and a single NUL byte.
 */
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace lumeno::platform {
namespace {

TEST(Sha256Test, KnownDigests) {
  struct Case {
    std::string data;
    const char* hex;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {std::string("\0", 1), "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d"},
  };
  // Each failure reports the input's byte count, not its text, since printing the million-byte
  // input would flood the log.
  for (const auto& c : cases) EXPECT_EQ(sha256Hex(c.data), c.hex) << c.data.size() << " bytes";
}

}  // namespace
}  // namespace lumeno::platform
