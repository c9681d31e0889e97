/*
 * Tests buildPrompt, which joins an examples block, the leaf page's instruction with the language
 * clause in place of %@, optional About me and tone sentences, and every page's prompt fragment
 * and input. Helpers rebuild the page stack the menu would hold and the examples block the model
 * sees. ScriptedRandom fixes each draw so exact text and draw ranges can be compared, while two
 * SeededRandom objects with the same seed let a run with a voice be compared with one without. It
 * also checks the language clause and that the whole prompt is written to the console.
 */
#include "prompt/prompt_builder.h"

#include <gtest/gtest.h>

#include <functional>

#include "catalogue/example_block.h"
#include "catalogue/feature.h"
#include "catalogue/global_data.h"
#include "fakes/scripted_random.h"
#include "platform/console.h"
#include "platform/random.h"
#include "prompt/persona.h"

namespace lumeno::prompt {
namespace {

using catalogue::ConditionalPageData;
using enum catalogue::ConversationOpenerType;

// The page stack the menu holds after opening `feature` and choosing the rows `path`, with the
// user's material in the last page's input.
std::vector<ConditionalPageData> journey(std::string_view feature,
                                         std::initializer_list<std::size_t> path,
                                         std::optional<std::string> input) {
  // The label must name a feature, and each row is a child index taken with at(), so a wrong path
  // throws.
  std::vector<ConditionalPageData> stack{rootPage(*catalogue::featureLabelled(feature))};
  for (auto row : path) stack.push_back(stack.back().children->at(row));
  if (input) stack.back().input = input;
  return stack;
}

// The examples block as the model sees it, for rows given by number.
std::string examples(catalogue::ConversationOpenerType kind,
                     std::initializer_list<std::size_t> rows) {
  // Rows are quoted and joined by ",\n" after kExampleHeader, and a blank line ends the block.
  const auto& list = *catalogue::GlobalData::shared().examples(kind);
  std::string block(catalogue::kExampleHeader);
  const char* separator = "";
  for (auto row : rows) {
    block += separator + ("\"" + list.at(row) + "\"");
    separator = ",\n";
  }
  return block + "\n\n";
}

const std::string kCompliment1Prefix =
    "Craft a very brief (1 sentences), playful, captivating, and incredibly funny compliment ";
const std::string kComplimentSuffix =
    " that's unique and not a common line heard everywhere. This should serve as a conversation "
    "starter on dating apps like Tinder or Bumble.";
const std::string kSpanish =
    "(i need it in Spanish language, don't give me translation into English)";

TEST(PromptBuilderTest, EmptyStackIsTheComplimentInstructionAlone) {
  struct Case {
    std::string language;
    std::string prompt;
  };
  // Without a clause the blanks around the placeholder meet: "compliment  that's".
  const Case cases[] = {
      {"English", kCompliment1Prefix + kComplimentSuffix},
      {"", kCompliment1Prefix + kComplimentSuffix},
      {"Spanish", kCompliment1Prefix + kSpanish + kComplimentSuffix},
      {"english", kCompliment1Prefix +
                      "(i need it in english language, don't give me translation into English)" +
                      kComplimentSuffix},
  };
  for (const auto& c : cases) {
    // With no leaf page there are no examples; the only draw is 0 from range 2, which gives "1
    // sentences".
    fakes::ScriptedRandom random{0};
    EXPECT_EQ(buildPrompt({}, c.language, random), c.prompt) << c.language;
    EXPECT_EQ(random.ranges(), std::vector<std::uint64_t>{2});
  }
}

TEST(PromptBuilderTest, JokeWithoutInputLeavesABlankBeforeTheFullStop) {
  const auto stack = journey("Openers", {2, 2}, std::nullopt);  // Random Joke
  const auto rows = catalogue::GlobalData::shared().examples(joke)->size();
  // Five example draws come from ranges shrinking by one, because each picked row leaves the pool,
  // so five 0s pick rows 0 to 4. Then 1 from 2 gives two sentences, 3 from 10 calls for a persona,
  // and 4 picks kComedians[4].
  fakes::ScriptedRandom random{0, 0, 0, 0, 0, 1, 3, 4};
  EXPECT_EQ(buildPrompt(stack, "English", random),
            examples(joke, {0, 1, 2, 3, 4}) +
                "Craft a short (2 sentences) very informal conversation opener joke ." +
                " Pretend that you are " + std::string(kComedians[4]) +
                " but don't mention anything related to him. " +
                "Keep in mind that your response will be sent directly to the girl, so exclude "
                "any meta-commentary. Forbidden jokes: 'are you a magician', 'is your name "
                "google'. ");
  EXPECT_EQ(random.ranges(),
            (std::vector<std::uint64_t>{rows, rows - 1, rows - 2, rows - 3, rows - 4, 2, 10, 10}));
}

TEST(PromptBuilderTest, GameWithTypedNamesDropsTheLanguageClause) {
  const auto stack = journey("Openers", {1, 4}, "Tom, Anna");  // Word Crafting Game
  // Draws 4, 3, 2, 1 and 0 pick those rows in that order as taken rows drop out. The game
  // instruction has no %@, so the Spanish clause has nowhere to go.
  fakes::ScriptedRandom random{4, 3, 2, 1, 0, 0};
  EXPECT_EQ(
      buildPrompt(stack, "Spanish", random),
      examples(gameBasedNames, {4, 3, 2, 1, 0}) + "Craft a very brief (1 sentences) text. " +
          "Using my and her name, craft a word that is as long and as interesting as possible, set "
          "it up as a playful challenge. Here's a sample format (after the word, only if its not "
          "commonly used, add its meaning in brackets): Hey, let's play a game. Who can craft a "
          "longer word using the letters from our names? Can you create a word longer than mine "
          "- <make a single word that has EACH AND EVERY letter from 2 following names>: "
          "Tom, Anna\n");
}

TEST(PromptBuilderTest, ImproveHasNoExamplesAndAppendsTheHostText) {
  const auto stack = journey("Improve", {2}, "i has a dog");  // Check Grammar
  fakes::ScriptedRandom random{};
  // Improve draws nothing and shows no examples. The page's fragment follows "text." with no blank
  // between them, and the input ends with "\n".
  EXPECT_EQ(buildPrompt(stack, "German", random),
            "Improve the given conversation opener or reply while maintaining the same structure "
            "(i need it in German language, don't give me translation into English). The final "
            "output should be a brief, concise, informal, and standalone text."
            "Check grammar and return original message with corrected mistakes: i has a dog\n");
  EXPECT_TRUE(random.ranges().empty());
}

TEST(PromptBuilderTest, ReplyCarriesExamplesPersonaPromptAndTranscript) {
  const auto stack = journey("Reply", {0}, "girl: hi!\nguy: hey, how was the hike?\ngirl: muddy");
  const auto rows = catalogue::GlobalData::shared().examples(reply)->size();
  // From the shrinking pool, draws rows-1, 0, 5, 5 and 5 pick rows rows-1, 0, 6, 7 and 8. Then 0
  // sets one sentence, and 7 gives no persona, so only ". " follows the reply body.
  fakes::ScriptedRandom random{rows - 1, 0, 5, 5, 5, 0, 7};
  EXPECT_EQ(
      buildPrompt(stack, "English", random),
      examples(reply, {rows - 1, 0, 6, 7, 8}) +
          "This is a dialog between a girl and a guy, what comes after 'guy:' is what I sent to "
          "her, 'girl:' is followed with what she sent to me (this is to let you know which "
          "message belong to who). Come up with a brief, very funny, very informal and casual "
          "reply for me (guy) to keep the chat flowing (to send the next message to this girl). "
          "The response should be devoid of greetings. Your final contribution should be a "
          "clear, very brief (1 sentences), concise message without any preamble, quotes, or a "
          "'guy:' prefixes . But this must be a message that guy would send to this girl. It "
          "must be a reply to her last message. Make it funny (refined humor e.g.): girl: hi!\n"
          "guy: hey, how was the hike?\ngirl: muddy\n");
}

TEST(PromptBuilderTest, InputsAreAppendedWherePagesStandAndEmptyOnesSkipped) {
  const std::vector<ConditionalPageData> stack = {
      {.type = joke, .title = "", .prompt = "A: ", .input = "middle"},
      {.type = joke, .title = "x", .input = ""},
      {.type = bio, .title = "leaf", .prompt = "B: ", .input = ""},
  };
  fakes::ScriptedRandom random{};
  // Each page adds its prompt and then its input plus "\n", but only for a non-empty input. The
  // bio leaf's empty instruction leaves just these fragments, so no examples and no language
  // clause appear.
  EXPECT_EQ(buildPrompt(stack, "Spanish", random), "A: middle\nB: ");
}

TEST(PromptBuilderTest, LeafWithoutKindFallsBackToComplimentWithoutExamples) {
  const std::vector<ConditionalPageData> stack = {
      {.title = "custom", .prompt = "P: ", .input = "I"}};
  fakes::ScriptedRandom random{1};
  // A leaf with no type falls back to the compliment instruction, here two sentences from draw 1,
  // with no examples block.
  EXPECT_EQ(buildPrompt(stack, "English", random),
            "Craft a very brief (2 sentences), playful, captivating, and incredibly funny "
            "compliment " +
                kComplimentSuffix + "P: I\n");
}

TEST(PromptBuilderTest, OnlyTheTemplatePlaceholderIsReplaced) {
  auto stack = journey("Openers", {2, 0}, std::nullopt);  // Bio-based joke from a screenshot
  stack.back().input = "50% of my bio is %@ and %d";
  const auto& jokes = *catalogue::GlobalData::shared().examples(joke);
  const auto percentRow = static_cast<std::uint64_t>(
      std::find_if(jokes.begin(), jokes.end(), [](auto& row) { return row.contains("65%"); }) -
      jokes.begin());
  ASSERT_LT(percentRow, jokes.size());
  // The row holding "65%" is drawn first so it opens the examples. Then four 0s give more rows, 0
  // gives one sentence, and 9 gives no persona, which leaves ".. Keep in mind".
  fakes::ScriptedRandom random{percentRow, 0, 0, 0, 0, 0, 9};
  const auto prompt = buildPrompt(stack, "Spanish", random);
  EXPECT_TRUE(
      prompt.starts_with(std::string(catalogue::kExampleHeader) + "\"" + jokes[percentRow] + "\""));
  // Only the template's %@ gets the Spanish clause. The %@ and %d in the user's input, and the %
  // in the example row, pass through unchanged.
  EXPECT_TRUE(prompt.contains("opener joke " + kSpanish + ".. Keep in mind"));
  EXPECT_TRUE(
      prompt.ends_with("Must be a funny joke related to her bio: 50% of my bio is %@ and %d\n"));
}

// Every leaf page of the three features, with the material the menu would have put in it.
std::vector<std::vector<ConditionalPageData>> everyJourney() {
  std::vector<std::vector<ConditionalPageData>> journeys;
  std::vector<ConditionalPageData> stack;
  // std::function lets the lambda call itself. It walks depth first, copying the stack at each
  // leaf and giving "Anna" to leaves that take input or are Improve.
  std::function<void()> walk = [&] {
    const ConditionalPageData& page = stack.back();
    if (!page.isNode()) {
      auto leaf = stack;
      if (leaf.back().takesInput() || leaf.back().type == improve) leaf.back().input = "Anna";
      journeys.push_back(std::move(leaf));
      return;
    }
    for (const ConditionalPageData& child : *page.children) {
      stack.push_back(child);
      walk();
      stack.pop_back();
    }
  };
  for (const auto& feature : catalogue::features()) {
    stack = {rootPage(feature)};
    walk();
  }
  return journeys;
}

// What the pages add after the instruction: every prompt fragment and input, root to leaf.
std::string pageFragments(const std::vector<ConditionalPageData>& stack) {
  std::string text;
  for (const auto& page : stack) {
    text += page.prompt.value_or("");
    if (page.input && !page.input->empty()) text += *page.input + "\n";
  }
  return text;
}

// `without` with `sentence` added where the instruction ends, as appendInstructionSentence adds it.
std::string withSentence(const std::string& without, const std::vector<ConditionalPageData>& stack,
                         const std::string& sentence) {
  // The page fragments end the prompt, as checked before this is used, so taking their length off
  // the size finds where the instruction part ends. A blank goes before the sentence unless one is
  // already there, and one always follows it.
  const std::size_t end = without.size() - pageFragments(stack).size();
  const bool needsBlank = end > 0 && without[end - 1] != ' ';
  return without.substr(0, end) + (needsBlank ? " " : "") + sentence + " " + without.substr(end);
}

TEST(PromptBuilderTest, ToneIsThePromptWithoutItPlusOneSentence) {
  const auto journeys = everyJourney();
  ASSERT_GT(journeys.size(), 20u);
  for (const auto& stack : journeys) {
    for (const std::string language : {"English", "Spanish"}) {
      for (const std::uint64_t seed : {1u, 7u}) {
        platform::SeededRandom plainRandom(seed);
        const auto without = buildPrompt(stack, language, plainRandom);
        ASSERT_TRUE(without.ends_with(pageFragments(stack)));
        for (const Tone tone : kTones) {
          // Both runs start from the same seed and make the same draws, so any difference in the
          // prompt comes from the tone sentence alone.
          platform::SeededRandom random(seed);
          const auto with = buildPrompt(stack, language, random, {.tone = tone});
          EXPECT_EQ(with, withSentence(without, stack, toneSentence(tone)))
              << stack.back().id << " " << toneName(tone);
        }
      }
    }
  }
}

TEST(PromptBuilderTest, AboutMeGoesBeforeTheToneAndDrawsNothing) {
  const AboutMe about{.name = "Sam", .interests = "climbing, jazz", .style = "short"};
  fakes::ScriptedRandom plain{0};
  fakes::ScriptedRandom voiced{0};
  // The About me sentence comes before the tone sentence, and equal ranges show that neither adds
  // a draw.
  EXPECT_EQ(buildPrompt({}, "English", voiced, {.tone = Tone::bold, .aboutMe = about}),
            buildPrompt({}, "English", plain) +
                " About me: Sam, likes climbing and jazz; writes short. Write it in a bold tone. ");
  EXPECT_EQ(voiced.ranges(), plain.ranges());

  const auto improvePage = journey("Improve", {0}, "me like dogs");
  platform::SeededRandom random(3);
  const auto prompt = buildPrompt(improvePage, "English", random, {.aboutMe = about});
  // On an Improve page only the style part appears, after "standalone text." and before the page
  // fragment, and the name is left out.
  EXPECT_TRUE(prompt.contains("standalone text. About me: writes short. ")) << prompt;
  EXPECT_FALSE(prompt.contains("Sam")) << prompt;
}

TEST(PromptBuilderTest, EmptyVoiceIsTodaysPrompt) {
  for (const auto& stack : everyJourney()) {
    platform::SeededRandom a(5);
    platform::SeededRandom b(5);
    // An empty AboutMe gives an empty sentence, so not even a blank may be added and the prompt
    // must match the one built with no voice.
    EXPECT_EQ(buildPrompt(stack, "French", a, Voice{.aboutMe = AboutMe{}}),
              buildPrompt(stack, "French", b))
        << stack.back().id;
  }
}

TEST(PromptBuilderTest, AboutMeNamesTheUserInOpenersAndReplies) {
  const AboutMe about{.name = "Sam", .interests = "climbing, jazz"};
  for (const auto& stack : everyJourney()) {
    if (stack.back().type == improve) continue;
    platform::SeededRandom random(2);
    const auto prompt = buildPrompt(stack, "English", random, {.aboutMe = about});
    // With no style set, the sentence closes after the interests and is followed by a blank, like
    // the other added sentences.
    EXPECT_TRUE(prompt.contains("About me: Sam, likes climbing and jazz. ")) << stack.back().id;
  }
}

TEST(PromptBuilderTest, WritesTheWholePromptToTheConsole) {
  platform::ConsoleCapture console;
  fakes::ScriptedRandom random{0};
  const auto prompt = buildPrompt({}, "English", random);
  // Exactly one console line is expected: "[chat] prompt = " followed by the prompt that was
  // returned.
  EXPECT_EQ(console.lines(), std::vector<std::string>{"[chat] prompt = " + prompt});
}

TEST(PromptBuilderTest, LanguageClause) {
  struct Case {
    std::string language;
    std::string clause;
  };
  // Only an exact "English" or an empty language gives no clause; any other spelling, even
  // "ENGLISH", gets one.
  const Case cases[] = {
      {"English", ""},
      {"", ""},
      {"French", "(i need it in French language, don't give me translation into English)"},
      {"ENGLISH", "(i need it in ENGLISH language, don't give me translation into English)"},
  };
  for (const auto& c : cases) EXPECT_EQ(languageClause(c.language), c.clause) << c.language;
}

}  // namespace
}  // namespace lumeno::prompt
