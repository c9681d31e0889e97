/*
 * Checks how explanation cards are retired. ExplanationCards keeps a ';'-separated list of
 * dismissed digests in the shared settings' "dismissKeys" text, plus a "<digest>_count" integer
 * per card, or keeps both in memory when given no settings. The first tests drive ExplanationCards
 * directly. The later ones use MenuHarness to show that a card is counted when its page comes into
 * view, not on re-render. They also show that the digest is the SHA-256 hex of the hint text, so
 * pages with the same hint share one card.
 */
#include "menu/explanation_cards.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fakes/fresh_defaults_store.h"
#include "menu_harness.h"
#include "platform/sha256.h"

namespace lumeno::menu {
namespace {

using catalogue::ConditionalPageData;
using testing::MenuHarness;

// These are three distinct digests, each 64 characters long like a SHA-256 hex digest.
const std::string kDigestA(64, 'a');
const std::string kDigestB(64, 'b');
const std::string kDigestC(64, 'c');

keyboard::SharedSettings sharedSettings() {
  return keyboard::SharedSettings(fakes::freshDefaultsStore(platform::DefaultsStore::kSharedSuite));
}

TEST(ExplanationCardsTest, DismissingAppendsOnceInOrder) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;  // none: the key is absent
    std::string digest;
    std::string expected;
  };
  // With no key yet, the text becomes just the digest. With two digests listed, the new one is
  // appended after a ';'. A digest already listed leaves the text unchanged.
  const Case cases[] = {
      {"nothing listed", std::nullopt, kDigestC, kDigestC},
      {"after two others", kDigestA + ";" + kDigestB, kDigestC,
       kDigestA + ";" + kDigestB + ";" + kDigestC},
      {"already listed", kDigestA + ";" + kDigestC, kDigestC, kDigestA + ";" + kDigestC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keyboard::SharedSettings settings = sharedSettings();
    // removeAll clears keys left by earlier cases, so the absent-key case really starts with no
    // key.
    ASSERT_TRUE(settings.store().removeAll().has_value());
    if (c.stored) {
      ASSERT_TRUE(settings.setDismissKeys(*c.stored).has_value());
    }
    ExplanationCards cards(&settings);
    cards.dismiss(c.digest);
    EXPECT_EQ(settings.store().text("dismissKeys"), c.expected);
    EXPECT_TRUE(cards.isDismissed(c.digest));
  }
}

TEST(ExplanationCardsTest, FourthShowingRetiresTheCard) {
  keyboard::SharedSettings settings = sharedSettings();
  ExplanationCards cards(&settings);
  // Showings 1 to 3 only raise the count, which is stored under the digest with "_count" appended.
  for (int showing = 1; showing <= 3; ++showing) {
    cards.countAppearance(kDigestA);
    EXPECT_FALSE(cards.isDismissed(kDigestA)) << "showing " << showing;
  }
  EXPECT_EQ(settings.store().integer(kDigestA + "_count"), 3);
  // The fourth showing raises the count to 4 and dismisses the card, so dismissKeys then holds
  // exactly this digest.
  cards.countAppearance(kDigestA);
  EXPECT_EQ(settings.store().integer(kDigestA + "_count"), 4);
  EXPECT_EQ(settings.dismissKeys(), kDigestA);
}

TEST(ExplanationCardsTest, WithoutTheSharedSuiteCardsAreCountedInMemory) {
  // With no settings, counts and dismissals live in the object itself and start empty.
  ExplanationCards cards(nullptr);
  EXPECT_EQ(cards.dismissedKeys(), "");
  for (int showing = 0; showing < 4; ++showing) cards.countAppearance(kDigestB);
  EXPECT_EQ(cards.shownCount(kDigestB), 4);
  EXPECT_EQ(cards.dismissedKeys(), kDigestB);
}

// The card on screen: counted each time it comes into view, gone at the fourth.
TEST(ExplanationCardsTest, CardIsShownThreeTimesThenNeverAgain) {
  const std::string hint = "Pick what to write.";
  const std::string digest = platform::sha256Hex(hint);
  EXPECT_EQ(digest.size(), 64u);
  MenuHarness harness;
  auto settings = harness.settings();
  // Building the harness shows the root page, which counts the first showing.
  EXPECT_EQ(settings.shownCount(digest), 1);
  EXPECT_TRUE(harness.isOnScreen("Got it!"));
  // Re-renders do not count; leaving the page and coming back does.
  harness.view->invalidate();
  harness.loop.runUntilIdle();
  EXPECT_EQ(settings.shownCount(digest), 1);
  // Opening Games hides the card; coming back to the root counts another showing.
  harness.tap("Games");
  EXPECT_FALSE(harness.isOnScreen("Got it!"));
  harness.tap("back");
  EXPECT_EQ(settings.shownCount(digest), 2);
  harness.tap("Games");
  harness.tap("back");
  EXPECT_EQ(settings.shownCount(digest), 3);
  EXPECT_TRUE(harness.isOnScreen("Got it!"));
  harness.tap("Games");
  harness.tap("back");
  // The fourth return retires the card before it is drawn, so no explanation text appears in the
  // outline.
  EXPECT_EQ(settings.shownCount(digest), 4);
  EXPECT_EQ(settings.dismissKeys(), digest);
  EXPECT_FALSE(harness.isOnScreen("Got it!"));
  EXPECT_EQ(harness.view->outline().find("Explanation:"), std::string::npos);
}

TEST(ExplanationCardsTest, GotItHidesTheCardAtOnce) {
  MenuHarness harness;
  harness.tap("Got it!");
  // Got it! dismisses by the hint's digest at once, without waiting for a fourth showing.
  EXPECT_EQ(harness.settings().dismissKeys(), platform::sha256Hex("Pick what to write."));
  EXPECT_FALSE(harness.isOnScreen("Got it!"));
  EXPECT_TRUE(harness.isOnScreen("Games")) << "the menu row stays";
}

TEST(ExplanationCardsTest, PagesWithOneHintShareTheCard) {
  ConditionalPageData root = testing::sampleRoot();
  // Giving a child the root's hint gives both pages one digest, and so one shared count and
  // dismissal.
  root.hint = "Same words.";
  (*root.children)[4].hint = "Same words.";
  MenuHarness harness({root});
  harness.tap("Games");
  // The same card stays in view: it is not counted again.
  EXPECT_EQ(harness.settings().shownCount(platform::sha256Hex("Same words.")), 1);
  harness.tap("Got it!");
  harness.tap("back");
  EXPECT_FALSE(harness.isOnScreen("Got it!")) << "dismissed on one page, gone on the other";
}

}  // namespace
}  // namespace lumeno::menu
