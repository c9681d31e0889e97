/*
 * Checks that the PersistedText fields of GlobalData each read and write their own key in the
 * standard defaults store.
 */
#include "catalogue/persisted_text.h"

#include <gtest/gtest.h>

#include "catalogue/global_data.h"
#include "platform/defaults_store.h"

namespace lumeno::catalogue {
namespace {

TEST(PersistedTextTest, ReadsAndWritesTheStandardStore) {
  const auto& clickID = GlobalData::shared().clickID;
  auto store = platform::DefaultsStore::openStandard();
  ASSERT_TRUE(store) << store.error().description;
  // Removing the key first makes the read start from an absent value, which reads as empty.
  ASSERT_TRUE(store->remove("clickID"));
  EXPECT_EQ(clickID.value(), "");

  ASSERT_TRUE(clickID.set("abc-123"));
  EXPECT_EQ(clickID.value(), "abc-123");
  EXPECT_EQ(store->text("clickID"), "abc-123");
  EXPECT_EQ(GlobalData::shared().networkID.value(), "");

  // A key holding an integer rather than text also reads as empty.
  ASSERT_TRUE(store->setInteger("sourceID", 7));
  EXPECT_EQ(GlobalData::shared().sourceID.value(), "") << "another type reads as absent";
}

}  // namespace
}  // namespace lumeno::catalogue
