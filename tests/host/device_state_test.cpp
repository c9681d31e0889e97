/*
 * Tests DeviceState's answers together with the notifications it posts on a NotificationCenter.
 * The fixture subscribes to both notification names before each test body runs, so posted_ holds
 * every post in order and each test can compare it with the sequence it expects. The tests expect
 * input-mode changes to post "inputMode", and changes to enabled keyboards or full access to post
 * "active".
 */
#include "host/device_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fresh_defaults_store.h"

namespace lumeno::host {
namespace {

using List = std::vector<std::string>;

class DeviceStateTest : public ::testing::Test {
 protected:
  // Each call builds a new store; EnabledKeyboardsLiveInTheStandardStore expects it to start with
  // no enabled keyboards.
  static platform::DefaultsStore standardStore() { return fakes::freshDefaultsStore(); }

  // Every notification posted on the center, by name, in order.
  std::vector<std::string> posted_;
  // Members are built in declaration order, so posted_ and center_ must come before the
  // subscriptions that use them, and the subscriptions end before center_ is destroyed.
  platform::NotificationCenter center_;
  platform::NotificationCenter::Subscription active_ = center_.observe(
      std::string(kDidBecomeActiveNotification), [this] { posted_.push_back("active"); });
  platform::NotificationCenter::Subscription inputMode_ =
      center_.observe(std::string(kCurrentInputModeDidChangeNotification),
                      [this] { posted_.push_back("inputMode"); });
};

TEST_F(DeviceStateTest, ActiveKeyboardIsTheFirstDisplayedMode) {
  struct Case {
    const char* name;
    std::vector<InputMode> modes;
    std::optional<std::string> active;
  };
  // The bool in each InputMode marks whether the mode is displayed; only displayed modes can be
  // the active keyboard.
  const std::vector<Case> cases = {
      {"none", {}, std::nullopt},
      {"first of several", {{"a", true}, {"b", true}}, "a"},
      {"hidden modes are skipped", {{"a", false}, {"b", true}}, "b"},
      {"only hidden modes", {{"a", false}}, std::nullopt},
  };
  DeviceState device(standardStore(), center_);
  for (const auto& c : cases) {
    device.setActiveInputModes(c.modes);
    EXPECT_EQ(device.activeKeyboard(), c.active) << c.name;
  }
  // Every setActiveInputModes posts once, even with an empty list, so four cases give four posts.
  EXPECT_EQ(posted_, List(cases.size(), "inputMode"));
}

TEST_F(DeviceStateTest, TheNextInputModeTakesTurnsWithTheOneInUse) {
  DeviceState device(standardStore(), center_);
  // The hidden mode is skipped, so "a" is in use. Three advances give b, then c, then wrap back to
  // a. The set and the three advances make four posts.
  device.setActiveInputModes({{"hidden", false}, {"a"}, {"b"}, {"c"}});
  List inUse;
  for (int i = 0; i < 3; ++i) {
    device.advanceToNextInputMode();
    inUse.push_back(device.activeKeyboard().value_or("none"));
  }
  EXPECT_EQ(inUse, (List{"b", "c", "a"}));
  EXPECT_EQ(posted_, List(4, "inputMode"));

  // With one keyboard there is nothing to switch to.
  device.setActiveInputModes({{"a"}, {"hidden", false}});
  // Clearing drops the post from the set, so the empty list below shows that advancing with one
  // displayed mode posts nothing.
  posted_.clear();
  device.advanceToNextInputMode();
  EXPECT_EQ(device.activeKeyboard(), "a");
  EXPECT_EQ(posted_, List{});
}

TEST_F(DeviceStateTest, EnabledKeyboardsLiveInTheStandardStore) {
  auto store = standardStore();
  // The file path is taken before the store is moved into the device.
  const auto file = store.file();
  DeviceState device(std::move(store), center_);
  EXPECT_EQ(device.enabledKeyboards(), List{});

  ASSERT_TRUE(device.setEnabledKeyboards({"corvel.tavish.lumeno.LumenoKeys", "en_US"}));
  EXPECT_EQ(posted_, List{"active"});
  // A second handle on the same directory and suite shows that the list was written to the file,
  // not only held in memory.
  auto reader = platform::DefaultsStore::openIn(file.parent_path(), "standard");
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->textList("AppleKeyboards"), (List{"corvel.tavish.lumeno.LumenoKeys", "en_US"}));

  // The device sees this write made through the other handle. Because the key now holds a text
  // rather than a list, enabledKeyboards reports none.
  ASSERT_TRUE(reader->setText("AppleKeyboards", "corvel.tavish.lumeno.LumenoKeys"));
  EXPECT_EQ(device.enabledKeyboards(), List{}) << "a text is not a list of keyboards";
}

TEST_F(DeviceStateTest, FullAccessChangeActivatesTheApplication) {
  DeviceState device(standardStore(), center_);
  EXPECT_FALSE(device.hasFullAccess());
  device.setFullAccess(true);
  EXPECT_TRUE(device.hasFullAccess());
  // Only "active" is posted; full access does not count as an input-mode change.
  EXPECT_EQ(posted_, List{"active"});
}

}  // namespace
}  // namespace lumeno::host
