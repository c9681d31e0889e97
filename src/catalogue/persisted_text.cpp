/*
 * Reads and writes one text setting, opening the standard defaults store again on every call.
 */
#include "catalogue/persisted_text.h"

#include "platform/defaults_store.h"

namespace lumeno::catalogue {

std::string PersistedText::value() const {
  auto store = platform::DefaultsStore::openStandard();
  if (!store) return "";
  return store->text(key_).value_or("");
}

platform::Result<void> PersistedText::set(std::string_view value) const {
  auto store = platform::DefaultsStore::openStandard();
  // Unlike value(), set reports a failure to open the store, passing the store's error through
  // unchanged.
  if (!store) return std::unexpected(store.error());
  return store->setText(key_, value);
}

}  // namespace lumeno::catalogue
