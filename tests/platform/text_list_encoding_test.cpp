#include "platform/text_list_encoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lumeno::platform {
namespace {

using List = std::vector<std::string>;

TEST(TextListEncodingTest, AnyItemsComeBackUnchanged) {
  const List lists[] = {
      {},
      {""},
      {"corvel.tavish.lumeno.LumenoKeys", "en_US@sw=QWERTY"},
      {"", "3:abc", std::string("\0:", 2), "12", "\xff\xfe", ":"},
  };
  for (const List& list : lists) {
    EXPECT_EQ(decodeTextList(encodeTextList(list)), list);
  }
  EXPECT_EQ(encodeTextList({"ab", ""}), "2:ab0:");
}

TEST(TextListEncodingTest, DamagedDataIsNoList) {
  const char* damaged[] = {
      "3:ab",  // the item runs past the end
      "3",     // a length without its ':'
      "1:a2",  // the same after a good item
      // Lengths that are not decimal digits.
      "a:b", ":x", "-1:x", "+1:x",
      "99999999999999999999999:x",  // a length that does not fit
  };
  for (const char* data : damaged) {
    EXPECT_EQ(decodeTextList(data), std::nullopt) << data;
  }
}

}  // namespace
}  // namespace lumeno::platform
