/*
 * Tests KeyboardEnabledState, which tracks whether one keyboard id is in the device's enabled list
 * and is its first displayed input mode. The tests expect both flags to be computed at
 * construction, computed again at once when the device posts the activation notification, and
 * computed again half a second after each input-mode change through the virtual-time RunLoop.
 * Observers are told of each flag assignment before its value changes.
 */
#include "keyboard/keyboard_enabled_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/fresh_defaults_store.h"
#include "platform/run_loop.h"

namespace lumeno::keyboard {
namespace {

using namespace std::chrono_literals;
using host::InputMode;
using List = std::vector<std::string>;

// Ids are compared exactly, including letter case.
constexpr const char* kOurs = "corvel.tavish.lumeno.LumenoKeys";

class KeyboardEnabledStateTest : public ::testing::Test {
 protected:
  platform::RunLoop loop_{platform::RunLoop::Time::virtualTime};
  platform::NotificationCenter center_;
  // The device is given center_, so its posts reach each KeyboardEnabledState subscribed there.
  host::DeviceState device_{fakes::freshDefaultsStore(), center_};
};

TEST_F(KeyboardEnabledStateTest, FlagsHoldTheFirstRefreshRightAfterConstruction) {
  struct Case {
    const char* name;
    List enabled;
    std::vector<InputMode> modes;
    bool isEnabled;
    bool isActive;
  };
  // Active needs the id to be the first displayed mode: in "enabled, another keyboard in use"
  // en_US comes first, and in "no displayed mode" nothing is displayed. Enabled only needs the id
  // to appear in the list.
  const std::vector<Case> cases = {
      {"neither", {}, {}, false, false},
      {"enabled and in use", {"en_US", kOurs}, {{kOurs, true}}, true, true},
      {"enabled, another keyboard in use", {kOurs}, {{"en_US", true}, {kOurs, true}}, true, false},
      {"the first displayed mode decides", {kOurs}, {{"en_US", false}, {kOurs, true}}, true, true},
      {"letter case counts",
       {"corvel.tavish.lumeno.lumenokeys"},
       {{"Corvel.tavish.lumeno.LumenoKeys", true}},
       false,
       false},
      {"no displayed mode", {kOurs}, {{kOurs, false}}, true, false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(device_.setEnabledKeyboards(c.enabled));
    device_.setActiveInputModes(c.modes);
    // A new state for each case, built after the device is set up, checks the values computed at
    // construction.
    KeyboardEnabledState state(kOurs, center_, device_);
    EXPECT_EQ(state.isKeyboardEnabled(), c.isEnabled) << c.name;
    EXPECT_EQ(state.isKeyboardActive(), c.isActive) << c.name;
  }
}

TEST_F(KeyboardEnabledStateTest, EnabledKeyboardsThatAreNotAListCountAsNone) {
  auto settings = platform::DefaultsStore::openIn(fakes::testDefaultsDirectory(), "standard");
  ASSERT_TRUE(settings);
  // Writes a text rather than a list under the key, through another handle on the test defaults
  // directory.
  ASSERT_TRUE(settings->setText("AppleKeyboards", kOurs));
  KeyboardEnabledState state(kOurs, center_, device_);
  EXPECT_FALSE(state.isKeyboardEnabled());
}

TEST_F(KeyboardEnabledStateTest, ApplicationActivationRefreshesAtOnce) {
  KeyboardEnabledState state(kOurs, center_, device_);
  ASSERT_TRUE(device_.setEnabledKeyboards({kOurs}));  // posts the activation
  EXPECT_TRUE(state.isKeyboardEnabled());
}

TEST_F(KeyboardEnabledStateTest, InputModeChangeRefreshesHalfASecondLater) {
  KeyboardEnabledState state(kOurs, center_, device_);
  device_.setActiveInputModes({{kOurs, true}});
  EXPECT_FALSE(state.isKeyboardActive());
  // The refresh lands at exactly 500ms: at 499ms the flag is still false.
  loop_.advanceBy(499ms);
  EXPECT_FALSE(state.isKeyboardActive());
  loop_.advanceBy(1ms);
  EXPECT_TRUE(state.isKeyboardActive());
}

TEST_F(KeyboardEnabledStateTest, EachInputModeChangeGetsItsOwnRefresh) {
  KeyboardEnabledState state(kOurs, center_, device_);
  std::vector<platform::Duration> refreshedAt;
  const auto start = loop_.now();
  bool secondFlag = false;
  // Each refresh publishes both flags: record the time of every second announcement.
  auto subscription = state.observeWillChange([&] {
    // Each refresh announces twice, so the toggle records only every second announcement. Changes
    // at 0, 100 and 200ms give refreshes at 500, 600 and 700ms: each change gets its own delayed
    // refresh instead of being merged into one.
    if ((secondFlag = !secondFlag)) refreshedAt.push_back(loop_.now() - start);
  });
  for (int i = 0; i < 3; ++i) {
    device_.setActiveInputModes({{kOurs, true}});
    loop_.advanceBy(100ms);
  }
  loop_.advanceBy(1s);
  EXPECT_EQ(refreshedAt, (std::vector<platform::Duration>{500ms, 600ms, 700ms}));
}

TEST_F(KeyboardEnabledStateTest, EveryAssignmentIsAnnouncedBeforeTheValueChanges) {
  KeyboardEnabledState state(kOurs, center_, device_);
  std::vector<bool> enabledWhenAnnounced;
  auto subscription =
      state.observeWillChange([&] { enabledWhenAnnounced.push_back(state.isKeyboardEnabled()); });
  ASSERT_TRUE(device_.setEnabledKeyboards({kOurs}));
  state.refresh();
  // Two announcements per refresh. The first pair comes from the activation and sees enabled still
  // false; the explicit refresh announces again even though no value changes.
  EXPECT_EQ(enabledWhenAnnounced, (std::vector<bool>{false, false, true, true}));
}

TEST_F(KeyboardEnabledStateTest, ReleasedObjectIsNotRefreshed) {
  auto state = std::make_unique<KeyboardEnabledState>(kOurs, center_, device_);
  KeyboardEnabledState survivor(kOurs, center_, device_);
  device_.setActiveInputModes({{kOurs, true}});
  loop_.advanceBy(200ms);
  // Released at 200ms, before its delayed refresh is due at 500ms. The survivor still refreshes,
  // so releasing one state does not cancel the other's timer.
  state.reset();
  loop_.advanceBy(1s);
  EXPECT_TRUE(survivor.isKeyboardActive()) << "the delayed refreshes did run";
  ASSERT_TRUE(device_.setEnabledKeyboards({kOurs}));  // and the subscriptions ended with it
  EXPECT_TRUE(survivor.isKeyboardEnabled());
}

TEST_F(KeyboardEnabledStateTest, FullAccessIsAskedEachTime) {
  KeyboardEnabledState state(kOurs, center_, device_);
  EXPECT_FALSE(state.fullAccessGranted());
  // No notification is involved; fullAccessGranted reads the device's current value.
  device_.setFullAccess(true);
  EXPECT_TRUE(state.fullAccessGranted());
}

}  // namespace
}  // namespace lumeno::keyboard
