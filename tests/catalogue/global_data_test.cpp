/*
 * Checks the catalogue held by GlobalData: the shared instance, the opener, reply, improve and
 * basic page trees, the per-kind example lists with the fixed texts, and how exampleBlock draws
 * rows. Page trees are flattened by outline into one text row per page, indented two spaces per
 * level, so a whole tree can be compared in one assertion. exampleBlock is driven by a
 * ScriptedRandom that returns set indices and records each range it was asked for. That pins both
 * the chosen rows and the size of the pool at each draw.
 */
#include "catalogue/global_data.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "catalogue/example_block.h"
#include "fakes/scripted_random.h"

namespace lumeno::catalogue {
namespace {

using enum ConversationOpenerType;

// An absent value prints as a dash and a present one in quotes, so an empty string shows as two
// quote marks and stays distinct from absent.
std::string field(const std::optional<std::string>& value) {
  return value ? "\"" + *value + "\"" : "-";
}

// One line per page: indent, title, kind, then input / screenshot / text.
void outline(const std::vector<ConditionalPageData>& pages, int depth,
             std::vector<std::string>& out) {
  // Parent before children, depth first, so a row's indent tells which node above it owns it.
  for (const auto& page : pages) {
    // A page with no kind prints a dash in the kind column.
    out.push_back(std::string(depth * 2, ' ') + page.title + " | " +
                  std::string(page.type ? name(*page.type) : "-") + " | " + field(page.input) +
                  " " + field(page.screenshot) + " " + field(page.text));
    if (page.children) outline(*page.children, depth + 1, out);
  }
}

std::vector<std::string> outline(const std::vector<ConditionalPageData>& pages) {
  std::vector<std::string> out;
  outline(pages, 0, out);
  return out;
}

// Eight threads call shared() at once; every pointer they saw must equal the one a later call
// returns, so concurrent calls never produce a second instance.
TEST(GlobalDataTest, SharedInstanceIsOneEvenUnderConcurrentFirstUse) {
  std::vector<const GlobalData*> seen(8);
  std::vector<std::thread> threads;
  // Each thread writes only its own slot, and every join finishes before the slots are read.
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = &GlobalData::shared(); });
  for (auto& thread : threads) thread.join();
  for (const auto* instance : seen) EXPECT_EQ(instance, &GlobalData::shared());
}

// Pins the opener tree exactly: titles, kinds, and the input, screenshot and text fields. Rows in
// one group may share a title, as the two bio-based poem rows do; their field columns tell them
// apart.
TEST(GlobalDataTest, OpenerTreeHasItsRowsInOrder) {
  const std::vector<std::string> expected = {
      "Craft a poem | makePoem | - - -",
      "  Use her name in a poem | makePoem | \"What's her name?\" - \"Enter her name to get a "
      "personalized poem\"",
      "  Bio-based poem opener | makePoem | \"\" \"\" -",
      "  Bio-based poem opener | makePoem | \"What does her bio say?\" - \"Enter some details "
      "from her bio to incorporate into the poem\"",
      "  Naughty Poem from her Name | makePoem | \"What's her name?\" - \"Get a provocative poem "
      "to express your playful side\"",
      "Game-based Openers | gameBased | - - -",
      "  Bio-based Riddle Challenge | gameBasedRiddle | \"\" \"\" -",
      "  Naughty Two Truths and a Lie | gameBasedTruthAndLie | \"Some spicy facts about you?\" - "
      "\"Enter some spicy, fun facts about yourself that she might find intriguing\"",
      "  Naughty Confession Challenge | gameBasedConfession | \"A spicy fact about yourself?\" - "
      "\"Enter an intriguing fact about yourself that she might find interesting or surprising\"",
      "  Emoji Bio Challenge | gameBasedEmoji | \"Her bio?\" \"\" -",
      "  Word Crafting Game | gameBasedNames | \"Your & her name? (',' sep.)\" - \"Provide both "
      "of your names to engage her in this unique, playful challenge\"",
      "Whip Up a Witty Joke | joke | - - -",
      "  Bio-based Openers | joke | \"\" \"\" -",
      "  Bio-based Openers | joke | \"Describe something in her bio to joke about\" - \"\"",
      "  Random Joke | joke | - - -",
      "  Naughty Wits | joke | - - -",
      "  Naughty Bio Wits | joke | \"Describe something in her bio to joke about\" \"\" \"\"",
      "Drop a Compliment | compliment | - - -",
      "  Bio-Based Openers | compliment | \"\" \"URL or path to the screenshot\" -",
      "  Bio-Based Openers | compliment | \"What does her bio say?\" - \"\"",
      "  Naughty Bio-Based Openers | compliment | \"\" \"URL or path to the screenshot\" -",
      "  Naughty Bio-Based Openers | compliment | \"What does her bio say?\" - \"\"",
  };
  EXPECT_EQ(outline(GlobalData::shared().openerPages), expected);
}

TEST(GlobalDataTest, ReplyAndImproveListsAreLeavesWithTheirPrompts) {
  struct Case {
    const std::vector<ConditionalPageData>* pages;
    std::vector<std::string> rows;
  };
  const auto& data = GlobalData::shared();
  const std::string upload =
      "\"\" \"Upload your Tinder conversation screenshot\" "
      "\"What were you talking about?\"";
  // Reply pages all share one upload layout, built once in upload; improve pages set none of the
  // three fields.
  const Case cases[] = {
      {&data.replyPages,
       {"Add Humor | reply | " + upload, "Enhance Seriousness | reply | " + upload,
        "Random Answer | reply | " + upload}},
      {&data.improvePages,
       {"Add humor | improve | - - -", "Enhance Seriousness | improve | - - -",
        "Check Grammar | improve | - - -"}},
  };
  for (const auto& c : cases) EXPECT_EQ(outline(*c.pages), c.rows);

  // The third reply page has no prompt at all, unlike the other two.
  EXPECT_EQ(data.replyPages[0].prompt, "Make it funny (refined humor e.g.): ");
  EXPECT_EQ(data.replyPages[2].prompt, std::nullopt);
  EXPECT_EQ(data.improvePages[2].prompt,
            "Check grammar and return original message with corrected mistakes: ");
  // isNode is false for each improve page, so that list is flat.
  for (const auto& page : data.improvePages) EXPECT_FALSE(page.isNode());
}

// Poem pages 1 and 2 share a title and a prompt but differ in hint and subtitle. The first two
// compliment pages differ in prompt: one names an uploaded screenshot and the other typed details.
TEST(GlobalDataTest, PagesSharingATitleDifferInWhatTheyAsk) {
  const auto& poems = *GlobalData::shared().openerPages[0].children;
  EXPECT_NE(poems[1].hint, poems[2].hint);
  EXPECT_NE(poems[1].subtitle, poems[2].subtitle);
  EXPECT_EQ(poems[1].prompt, poems[2].prompt);

  const auto& compliments = *GlobalData::shared().openerPages[3].children;
  EXPECT_EQ(compliments[0].prompt,
            "Craft a compliment for her based on the uploaded bio screenshot: ");
  EXPECT_EQ(compliments[1].prompt, "Craft a compliment for her based on the entered bio details: ");
  EXPECT_NE(compliments[0].subtitle, compliments[1].subtitle);
}

TEST(GlobalDataTest, EveryPageHasItsOwnId) {
  // A second GlobalData built here must not reuse any id of the shared one, so ids are made per
  // construction rather than fixed in the catalogue.
  const GlobalData other;
  std::set<std::string> ids;
  std::size_t pages = 0;
  // A recursive lambda that passes itself as self; it counts every page and gathers its id at each
  // depth.
  auto collect = [&](auto& self, const std::vector<ConditionalPageData>& list) -> void {
    for (const auto& page : list) {
      ids.insert(page.id);
      ++pages;
      if (page.children) self(self, *page.children);
    }
  };
  for (const auto* data : {&GlobalData::shared(), &other}) {
    collect(collect, data->openerPages);
    collect(collect, data->replyPages);
    collect(collect, data->improvePages);
    // basicPage is a single page, wrapped in a one-element list so it goes through the same walk
    // with its children.
    collect(collect, {data->basicPage});
  }
  // Worked count per instance: 22 opener rows (5 poem, 6 game, 6 joke and 5 compliment rows, each
  // group with its parent), 3 reply, 3 improve, and basicPage with its 2 children, making 31. Two
  // instances give 62. A set size equal to the page count means no id repeats.
  EXPECT_EQ(pages, 2u * (22 + 3 + 3 + 3));
  EXPECT_EQ(ids.size(), pages);
}

TEST(GlobalDataTest, ExampleListsCoverEveryKindThatHasOne) {
  const auto& data = GlobalData::shared();
  for (auto kind : allConversationOpenerTypes()) {
    const auto* list = data.examples(kind);
    // These three kinds have no example list, and examples returns null for them rather than an
    // empty list.
    if (kind == gameBased || kind == improve || kind == bio) {
      EXPECT_EQ(list, nullptr) << name(kind);
      continue;
    }
    ASSERT_NE(list, nullptr) << name(kind);
    const std::set<std::string> distinct(list->begin(), list->end());
    EXPECT_EQ(distinct.size(), list->size()) << name(kind) << " repeats a row";
    // At least five distinct rows, enough for the five-row draws in the tests below.
    EXPECT_GE(distinct.size(), 5u) << name(kind);
    for (const auto& row : *list) EXPECT_FALSE(row.empty()) << name(kind);
  }
  EXPECT_EQ(data.examples(joke)->at(0),
            "Is challenging each other to a Netflix marathon the first date or second?");
}

TEST(GlobalDataTest, FixedListsHoldTheirTexts) {
  const auto& data = GlobalData::shared();
  ASSERT_EQ(data.supportedLanguages.size(), 23u);
  EXPECT_EQ(data.supportedLanguages.front(), "English");
  EXPECT_EQ(data.supportedLanguages[16], "Danish");
  EXPECT_EQ(data.supportedLanguages.back(), "Hebrew");
  ASSERT_EQ(data.errorMessages.size(), 5u);
  EXPECT_EQ(data.errorMessages.back(), "Oops! The server is overloaded. Pull down to try again!");
  ASSERT_EQ(data.processingMessages.size(), 30u);
  EXPECT_EQ(data.processingMessages[9], "Wait up! Your charm is being pixel-crafted...");
  EXPECT_GE(data.bioExamples.size(), 20u);
  // Only the scheme and the trailing path are pinned, not the hosts.
  EXPECT_EQ(data.termsOfServiceURL.substr(0, 8), "https://");
  EXPECT_TRUE(data.contactUsURL.ends_with("/contact/"));
  EXPECT_EQ(data.limitToAskReview, 15);
  EXPECT_EQ(data.typingSpeed, 0.015);
  EXPECT_EQ(data.myDeviceToken, "");

  EXPECT_EQ(data.basicPage.title, "Craft a Perfect Opener");
  EXPECT_EQ(outline(*data.basicPage.children),
            (std::vector<std::string>{
                "Upload bio screenshot | joke | \"\" \"\" -",
                "Enter text manually | joke | \"Describe something in her bio to joke about\" - "
                "\"\""}));
}

// ScriptedRandom returns 0 five times. Each drawn row leaves the pool and the rest keep their
// order, so index 0 yields rows 0, 1, 2, 3 and 4 in turn. The recorded ranges, size and then
// size-1 down to size-4, show the pool shrinks by one per draw.
TEST(GlobalDataTest, ExampleBlockDrawsDistinctRowsFromAShrinkingPool) {
  const auto& rows = *GlobalData::shared().examples(compliment);
  const auto size = rows.size();
  // Always the first row of what is left: rows 0 to 4 in order.
  fakes::ScriptedRandom random{0, 0, 0, 0, 0};
  const auto block = GlobalData::shared().exampleBlock(compliment, 5, random);

  // The block is kExampleHeader, then each row in double quotes, rows joined by a comma and a line
  // break, and two line breaks after the last.
  EXPECT_EQ(block, std::string(kExampleHeader) + "\"" + rows[0] + "\",\n\"" + rows[1] + "\",\n\"" +
                       rows[2] + "\",\n\"" + rows[3] + "\",\n\"" + rows[4] + "\"\n\n");
  EXPECT_EQ(random.ranges(),
            (std::vector<std::uint64_t>{size, size - 1, size - 2, size - 3, size - 4}));
}

// Drawing the last index each time (n-1 from n, n-2 from n-1, n-3 from n-2) returns rows last,
// last-1 and last-2. So removal leaves the remaining rows in place, and each row is taken once.
TEST(GlobalDataTest, ExampleBlockTakesEachRowOnceWhenDrawingTheLast) {
  const auto& rows = *GlobalData::shared().examples(reply);
  const auto last = rows.size() - 1;
  // The last row each time: the last, then the one before it, and so on.
  fakes::ScriptedRandom random{last, last - 1, last - 2};
  const auto block = GlobalData::shared().exampleBlock(reply, 3, random);
  EXPECT_EQ(block, std::string(kExampleHeader) + "\"" + rows[last] + "\",\n\"" + rows[last - 1] +
                       "\",\n\"" + rows[last - 2] + "\"\n\n");
}

// No example list, or a count of zero, gives an empty string without asking the random source for
// anything.
TEST(GlobalDataTest, ExampleBlockIsEmptyWithoutExamples) {
  fakes::ScriptedRandom random{};
  for (auto kind : {gameBased, improve, bio}) {
    EXPECT_EQ(GlobalData::shared().exampleBlock(kind, 5, random), "") << name(kind);
  }
  EXPECT_EQ(GlobalData::shared().exampleBlock(joke, 0, random), "");
  EXPECT_TRUE(random.ranges().empty());
}

// A row holding a percent sign comes out byte for byte, so rows are not run through any format
// string.
TEST(GlobalDataTest, ExampleBlockCarriesPercentSignsUnchanged) {
  const auto& rows = *GlobalData::shared().examples(joke);
  const auto percent =
      std::find_if(rows.begin(), rows.end(), [](auto& row) { return row.contains("65%"); });
  ASSERT_NE(percent, rows.end());
  // The scripted index is the found row's position, so the one-row block must hold exactly that
  // row.
  fakes::ScriptedRandom random{static_cast<std::uint64_t>(percent - rows.begin())};
  EXPECT_EQ(GlobalData::shared().exampleBlock(joke, 1, random),
            std::string(kExampleHeader) + "\"" + *percent + "\"\n\n");
}

}  // namespace
}  // namespace lumeno::catalogue
