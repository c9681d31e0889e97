// Any bytes as a stored list: decoding refuses or gives items that encode back to data that
// decodes to the same items, every item a piece of the input.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_list_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumeno::platform;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto items = decodeTextList(bytes);
  if (!items) return 0;
  std::size_t itemBytes = 0;
  for (const std::string& item : *items) itemBytes += item.size();
  // Each item costs at least its bytes, a digit and a ':'.
  if (itemBytes + 2 * items->size() > size) __builtin_trap();
  const std::string encoded = encodeTextList(*items);
  if (encoded.size() > size) __builtin_trap();  // only leading zeros can make the input longer
  if (decodeTextList(encoded) != items) __builtin_trap();
  return 0;
}
