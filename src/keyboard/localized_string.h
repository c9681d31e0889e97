#pragma once
// The keyboard's visible texts are keys into the app's default table of localized strings; a key
// without an entry shows as itself. The table is empty until the app installs one.

#include <string>
#include <string_view>
#include <unordered_map>

namespace lumeno::keyboard {

using StringsTable = std::unordered_map<std::string, std::string>;

// Replaces the default table (main thread, before views are built) and returns the previous one.
StringsTable setDefaultStringsTable(StringsTable table);

// The entry for `key` in the default table, or `key` itself.
std::string localizedString(std::string_view key);

}  // namespace lumeno::keyboard
