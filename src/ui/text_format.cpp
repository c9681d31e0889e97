/*
 * Formats doubles for outlines and joins string pieces.
 */
#include "ui/text_format.h"

#include <charconv>
#include <cmath>

namespace lumeno::ui {

std::string numberText(double value) {
  if (std::isinf(value)) return value > 0 ? "infinity" : "-infinity";
  if (std::isnan(value)) return "nan";
  if (value == 0) return "0";  // also turns -0 into "0"
  char buffer[32];
  // to_chars without a format gives the shortest text that reads back as the same value; 32 bytes
  // hold any such double.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string concat(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  std::string text;
  text.reserve(size);
  for (std::string_view piece : pieces) text += piece;
  return text;
}

}  // namespace lumeno::ui
