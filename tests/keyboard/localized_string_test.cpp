/*
 * Checks that localizedString gives the active table's entry for a key, or the key itself when the
 * table has none. setDefaultStringsTable returns the previous table so the test can put it back.
 */
#include "keyboard/localized_string.h"

#include <gtest/gtest.h>

namespace lumeno::keyboard {
namespace {

TEST(LocalizedStringTest, ShowsTheTablesEntryOrTheKeyItself) {
  auto previous = setDefaultStringsTable({{"Need Help?", "Besoin d'aide ?"}});
  EXPECT_EQ(localizedString("Need Help?"), "Besoin d'aide ?");
  EXPECT_EQ(localizedString("Openers"), "Openers");
  setDefaultStringsTable(std::move(previous));
  EXPECT_EQ(localizedString("Need Help?"), "Need Help?");
}

}  // namespace
}  // namespace lumeno::keyboard
