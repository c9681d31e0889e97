/*
 * Checks how the keyboard controller opens links. It walks its responder chain to find the
 * application. It opens each link on a later run-loop turn rather than inside the tap handler. It
 * opens nothing when no application ends the chain. The fixture builds the controller over a fresh
 * device state and a recording proxy, and the virtual-time loop lets each test choose when the
 * deferred opens run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakes/fresh_defaults_store.h"
#include "fakes/recording_application.h"
#include "fakes/recording_text_document_proxy.h"
#include "keyboard/keyboard_view_controller.h"
#include "platform/run_loop.h"

namespace lumeno::keyboard {
namespace {

using List = std::vector<std::string>;

class KeyboardLinksTest : public ::testing::Test {
 protected:
  platform::RunLoop loop_{platform::RunLoop::Time::virtualTime};
  host::DeviceState device_{fakes::freshDefaultsStore()};
  fakes::RecordingTextDocumentProxy proxy_;
  KeyboardViewController controller_{device_, proxy_};
  std::shared_ptr<fakes::RecordingApplication> application_ =
      std::make_shared<fakes::RecordingApplication>();
};

struct LinkCase {
  const char* name;
  std::function<void(KeyboardViewController&)> open;
  const char* url;
};

// Each case pairs a way of opening a link with the one URL the recording application must then
// receive. The table is built once and shared by two tests.
const std::vector<LinkCase>& linkCases() {
  static const std::vector<LinkCase> cases = {
      {"settings", [](auto& c) { c.openLink("lumeno://settings"); }, "lumeno://settings"},
      {"help", [](auto& c) { c.openLink("lumeno://keyboardfaq"); }, "lumeno://keyboardfaq"},
      {"system settings", [](auto& c) { c.openSystemSettings(); }, "app-settings:"},
  };
  return cases;
}

TEST_F(KeyboardLinksTest, FindsTheApplicationAtTheEndOfTheChain) {
  Responder middle;
  controller_.setNextResponder(&middle);
  middle.setNextResponder(application_.get());

  auto found = controller_.sharedApplication();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, application_.get());
}

TEST_F(KeyboardLinksTest, EachLinkOpensOncePerCallOnALaterTurn) {
  controller_.setNextResponder(application_.get());
  for (const auto& c : linkCases()) {
    SCOPED_TRACE(c.name);
    // Cleared per case, so each case's expectations see only its own opens.
    application_->openedURLs.clear();

    c.open(controller_);
    EXPECT_TRUE(application_->openedURLs.empty()) << "opened inside the tap handler";
    loop_.runUntilIdle();
    EXPECT_EQ(application_->openedURLs, List{c.url});

    // Two calls before one idle run must give two more opens, not one merged open, so the list
    // grows to three entries.
    c.open(controller_);
    c.open(controller_);
    loop_.runUntilIdle();
    EXPECT_EQ(application_->openedURLs, (List{c.url, c.url, c.url}));
  }
}

TEST_F(KeyboardLinksTest, WithoutAnApplicationNothingOpensAndTheErrorIsTheChains) {
  Responder middle;
  controller_.setNextResponder(&middle);

  auto found = controller_.sharedApplication();
  ASSERT_FALSE(found.has_value());
  EXPECT_EQ(found.error().domain, "KeyboardViewController+sharedApplication");
  EXPECT_EQ(found.error().code, 1);

  // Every case is tried while no application ends the chain, and neither the application nor the
  // proxy may record anything.
  for (const auto& c : linkCases()) c.open(controller_);
  loop_.runUntilIdle();
  EXPECT_TRUE(application_->openedURLs.empty());
  EXPECT_EQ(proxy_.calls, List{});
}

}  // namespace
}  // namespace lumeno::keyboard
