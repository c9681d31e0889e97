/*
 * Keeps one process-wide strings table and looks keys up in it, falling back to the key itself.
 */
#include "keyboard/localized_string.h"

#include <utility>

namespace lumeno::keyboard {

namespace {
StringsTable& defaultTable() {
  // Built on first use, so static initialization order does not matter.
  static StringsTable table;
  return table;
}
}  // namespace

StringsTable setDefaultStringsTable(StringsTable table) {
  return std::exchange(defaultTable(), std::move(table));
}

std::string localizedString(std::string_view key) {
  const auto& table = defaultTable();
  if (auto entry = table.find(std::string(key)); entry != table.end()) return entry->second;
  return std::string(key);
}

}  // namespace lumeno::keyboard
