// The offline responder answers what the keyboard's real prompts ask: built here by the prompt
// builder from the catalogue's pages with the user's material in the leaf, as the menu does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "catalogue/global_data.h"
#include "prompt/prompt_builder.h"
#include "proxy/offline_responder.h"
#include "proxy/offline_texts.h"

namespace lumeno::proxy {
namespace {

using catalogue::ConditionalPageData;

// The path from a list's page to the leaf whose subtitle is `subtitle`, the leaf last.
bool findPath(const std::vector<ConditionalPageData>& pages, std::string_view subtitle,
              std::vector<ConditionalPageData>& path) {
  for (const auto& page : pages) {
    path.push_back(page);
    if (page.subtitle == subtitle && !page.isNode()) return true;
    if (page.children && findPath(*page.children, subtitle, path)) return true;
    path.pop_back();
  }
  return false;
}

std::string promptFor(std::string_view subtitle, const std::string& input, std::uint64_t seed,
                      std::optional<prompt::Tone> tone = std::nullopt,
                      const prompt::AboutMe& aboutMe = {}) {
  const auto& data = catalogue::GlobalData::shared();
  std::vector<ConditionalPageData> stack;
  // Improve and Reply share a subtitle ("Add humor to your conversation"): Improve's is meant.
  const bool found = findPath(data.openerPages, subtitle, stack) ||
                     findPath(data.improvePages, subtitle, stack) ||
                     findPath(data.replyPages, subtitle, stack);
  EXPECT_TRUE(found) << subtitle;
  if (!found) return "";
  stack.back().input = input;
  platform::SeededRandom random{seed};
  prompt::Voice voice;
  voice.tone = tone;
  voice.aboutMe = aboutMe;
  return prompt::buildPrompt(stack, "English", random, voice);
}

TEST(OfflineWritingTest, OpenersUseHerNameAndADetailOfWhatWasGiven) {
  struct Case {
    std::string page;  // the leaf's subtitle
    std::string input;
    std::vector<std::string> mentioned;  // in every text offered
  };
  const Case cases[] = {
      {"With her given name", "Anna", {"Anna"}},
      {"Request an AI-generated naughty poem", "anna", {"Anna"}},
      {"Enter bio details manually", "Hanna, 27\nLoves hiking and coffee", {"Hanna", "hiking"}},
      {"Compliment from bio details", "I'm Maja. Big fan of sushi", {"Maja", "sushi"}},
      {"Craft an opener based on entered text", "she plays guitar in a band", {"guitar"}},
      {"Challenge her to a 'Longer Word from Names' game", "Tom, Lena", {"Lena"}},
      {"Compliment from bio details", "collects vintage postcards", {"profile"}},
      {"Craft an opener based on entered text",
       "just moved here from New Zealand",
       {"New Zealand"}},
  };
  for (const auto& c : cases) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(c.page + " / " + c.input + " / seed " + std::to_string(seed));
      const auto prompt = promptFor(c.page, c.input, seed);
      platform::SeededRandom random{seed};
      const auto texts = offlineReplyTexts(prompt, 3, random);
      EXPECT_EQ(texts.size(), 3u);
      for (const auto& text : texts) {
        for (const auto& word : c.mentioned) EXPECT_NE(text.find(word), std::string::npos) << text;
        EXPECT_EQ(text.find("Zoe"), std::string::npos) << text;
      }
    }
  }
}

TEST(OfflineWritingTest, ImproveAppliesTheChosenImprovement) {
  struct Case {
    std::string page;
    std::string input;
    std::string first;  // the first text offered
  };
  const Case cases[] = {
      {"Ensure your message has proper grammar", "i has a dog", "I have a dog."},
      {"Ensure your message has proper grammar", "whats ur name", "What's ur name?"},
      {"Ensure your message has proper grammar", "hi there.  im Tom , nice",
       "Hi there. I'm Tom, nice."},
      {"Ensure your message has proper grammar", "see you soon 🙂", "See you soon 🙂"},
      {"Have a serious conversation", "u r gonna love it lol!!", "You are going to love it."},
      {"Add humor to your conversation", "want to grab coffee", "Want to grab coffee. 😄"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page + " / " + c.input);
    platform::SeededRandom random{7};
    const auto texts = offlineReplyTexts(promptFor(c.page, c.input, 7), 3, random);
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(std::ranges::find(texts, c.first), texts.end()) << ::testing::PrintToString(texts);
  }
}

TEST(OfflineWritingTest, ReplyAnswersHerLastMessage) {
  const auto prompt = promptFor("Provide a random response",
                                "guy: hi there\ngirl: I just got back from Norway\nguy: nice\n"
                                "girl: want to guess where I went?",
                                4);
  platform::SeededRandom random{4};
  const auto texts = offlineReplyTexts(prompt, 4, random);
  ASSERT_EQ(texts.size(), 3u);
  // Her last message is a yes-or-no question: every text answers it; her words are not pasted in.
  for (const auto& text : texts) {
    EXPECT_TRUE(text.find("Yes") != std::string::npos || text.find("yes") != std::string::npos)
        << text;
    EXPECT_EQ(text.find("guy:"), std::string::npos) << text;
    EXPECT_EQ(text.find("want to guess"), std::string::npos) << text;
  }
}

// Her questions are answered as what they ask: two questions of one kind get the same samples,
// questions of different kinds and a message that asks nothing get none in common.
TEST(OfflineWritingTest, ARepliesSamplesFitWhatHerQuestionAsks) {
  struct Case {
    std::string said;
    std::string kind;
  };
  const std::vector<Case> cases = {
      {"Hey! I saw you like hiking too. Where did you go last?", "where"},
      {"where have you been all my life?!? 😅", "where"},
      {"How was your weekend?", "how"},
      {"I'm good. how are you?", "how"},
      {"Do you like dogs?", "yes or no"},
      {"Ok. Are you always this charming? 🙂", "yes or no"},
      {"When did you move here?", "when"},
      {"Why Lisbon?", "why"},
      {"Who else was there?", "who"},
      {"What do you do for work?", "other"},
      {"so, tell me something surprising?", "other"},
      {"haha that is so true", "statement"},
      {"Is that a question? No, it's a statement", "statement"},
  };
  std::map<std::string, std::set<std::string>> samplesOfKind;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    platform::SeededRandom random{2};
    const auto texts = offlineReplyTexts(
        promptFor("Provide a random response", "guy: hey\ngirl: " + c.said, 2), 3, random);
    ASSERT_EQ(texts.size(), 3u);
    const std::set<std::string> samples(texts.begin(), texts.end());
    auto [known, isNew] = samplesOfKind.try_emplace(c.kind, samples);
    if (!isNew) {
      EXPECT_EQ(known->second, samples) << c.kind;
    }
  }
  for (auto a = samplesOfKind.begin(); a != samplesOfKind.end(); ++a) {
    for (auto b = std::next(a); b != samplesOfKind.end(); ++b) {
      std::vector<std::string> shared;
      std::ranges::set_intersection(a->second, b->second, std::back_inserter(shared));
      EXPECT_TRUE(shared.empty()) << a->first << " and " << b->first << " share "
                                  << ::testing::PrintToString(shared);
    }
  }
}

// The words of `text` in order, lower case, without punctuation.
std::vector<std::string> wordsOf(std::string_view text) {
  std::vector<std::string> words{""};
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '\'') {
      words.back() += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!words.back().empty()) {
      words.emplace_back();
    }
  }
  if (words.back().empty()) words.pop_back();
  return words;
}

// Whether four words in a row of `part` appear in a row in `whole` (a topic of two words and
// the preposition before it may).
bool sharesFourWords(std::string_view whole, std::string_view part) {
  const auto a = wordsOf(whole);
  const auto b = wordsOf(part);
  for (std::size_t i = 0; i + 4 <= b.size(); ++i) {
    for (std::size_t j = 0; j + 4 <= a.size(); ++j) {
      if (std::equal(b.begin() + i, b.begin() + i + 4, a.begin() + j)) return true;
    }
  }
  return false;
}

// Every sample reads as something a person would write, whatever was typed: it opens with a
// capital, ends a sentence, carries no quote the keyboard would strip (a straight double quote,
// or an apostrophe that is not inside a word), no empty slot (", !", " ,", "  "), and never pastes
// a run of the user's words into a frame around them.
TEST(OfflineWritingTest, EverySampleReadsAsASentenceWhateverWasTyped) {
  struct Case {
    std::string page;
    std::string input;
  };
  const std::vector<std::string> bios = {
      "Profile Architect by day, amateur chef by night",
      "I just got back from Norway",
      "collects vintage postcards",
      "Hanna, 27\nLoves hiking and coffee",
      "i'm maja. big fan of sushi!!",
      "dog mom. wine. the beach",
      "6'2 because apparently that matters",
      "\"Live, laugh, love\" - someone",
      "Moved to San Francisco for work, stayed for the burritos",
      "no hookups, no drama, just vibes",

      "x",
      "Ask me about my cats",
  };
  const std::vector<std::string> pages = {
      "Enter bio details manually",
      "Compliment from bio details",
      "Craft an opener based on entered text",
      "Request an AI-generated naughty poem",
      "With her given name",
      "Challenge her to a 'Longer Word from Names' game",
  };
  std::vector<Case> cases;
  for (const auto& page : pages) {
    for (const auto& bio : bios) cases.push_back({page, bio});
  }
  for (const auto& said : {"I just got back from Norway", "lol what", "Do you like dogs?",
                           "my sister says hi from Lisbon", "It was okay I guess"}) {
    cases.push_back({"Provide a random response", std::string("guy: hey\ngirl: ") + said});
  }
  for (const auto& c : cases) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(c.page + " / " + c.input + " / seed " + std::to_string(seed));
      platform::SeededRandom random{seed};
      for (const auto& text : offlineReplyTexts(promptFor(c.page, c.input, seed), 3, random)) {
        if (text.empty()) continue;  // nothing typed: the page's example, checked elsewhere
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(text.front())) != 0) << text;
        EXPECT_NE(std::string_view(".?!").find(text.back()), std::string_view::npos) << text;
        EXPECT_EQ(text.find('"'), std::string::npos) << text;
        for (std::size_t at = text.find('\''); at != std::string::npos;
             at = text.find('\'', at + 1)) {
          EXPECT_TRUE(at > 0 && at + 1 < text.size() &&
                      std::isalpha(static_cast<unsigned char>(text[at - 1])) &&
                      std::isalpha(static_cast<unsigned char>(text[at + 1])))
              << text;
        }
        for (std::string_view slip : {", !", " ,", "  ", ",,", " .", ", ."}) {
          EXPECT_EQ(text.find(slip), std::string::npos) << slip << " in " << text;
        }
        const auto material = c.input.substr(
            c.input.rfind("girl: ") == std::string::npos ? 0 : c.input.rfind("girl: ") + 6);
        EXPECT_FALSE(sharesFourWords(text, material)) << text;
      }
    }
  }
}

TEST(OfflineWritingTest, WithoutMaterialAnExampleOfTheKindIsGiven) {
  const auto prompt = promptFor("Create a random joke", "", 5);
  const auto examples = quotedExamples(prompt);
  ASSERT_FALSE(examples.empty());
  platform::SeededRandom random{5};
  const auto text = offlineReplyText(prompt, random);
  EXPECT_NE(std::ranges::find(examples, text), examples.end()) << text;
}

TEST(OfflineWritingTest, GrammarCorrectionTable) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"ok", "Ok."},
      {"how r you", "How r you?"},
      {"i dont know. maybe", "I don't know. Maybe."},
      {"Already fine!", "Already fine!"},
      {"she have a cat and i is happy", "She has a cat and I am happy."},
      {"Islands are nice", "Islands are nice."},
      // A mark inside a word or a number ends no sentence.
      {"judge.me: you would like it", "Judge.me: you would like it."},
      {"it costs 3.5 euros. fine", "It costs 3.5 euros. Fine."},
      {"wait...what", "Wait...what."},
      {"see www.example.com now", "See www.example.com now."},
      {"really?! yes", "Really?! Yes."},
      {"first line\nsecond line", "First line\nSecond line."},
      // "me" as a sentence's subject; elsewhere it stays.
      {"me like dogs", "I like dogs."},
      {"ok. Me want pizza", "Ok. I want pizza."},
      {"me and Anna went out", "Me and Anna went out."},
      {"she told me like twice", "She told me like twice."},
      {"me too", "Me too."},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(correctedGrammar(text), expected) << text;
}

// A tone the user picked shows in every sample but a grammar check's, and each tone reads
// differently; no tone leaves the texts as they were.
// The sender's About me is not the page's words nor the user's material: the samples are those
// written without it (an improved message once began "Writes short, lower case. Check grammar…").
TEST(OfflineWritingTest, AboutMeLeavesTheSamplesAsTheyAre) {
  const prompt::AboutMe aboutMe{
      .name = "Sam", .age = "29", .interests = "climbing, jazz", .style = "short, lower case"};
  const std::pair<std::string, std::string> cases[] = {
      {"Ensure your message has proper grammar", "me like dogs alot"},
      {"Add humor to your conversation", "want to grab coffee"},
      {"Have a serious conversation", "u r gonna love it lol!!"},
      {"With her given name", "Anna"},
      {"Compliment from bio details", "Hanna, 27\nLoves hiking"},
      {"Provide a random response", "guy: hey\ngirl: I just got back from Norway"},
  };
  for (const auto& [page, input] : cases) {
    SCOPED_TRACE(page + " / " + input);
    const auto textsWith = [&](const prompt::AboutMe& about) {
      platform::SeededRandom random{5};
      return offlineReplyTexts(promptFor(page, input, 5, prompt::Tone::funny, about), 3, random);
    };
    const auto with = textsWith(aboutMe);
    ASSERT_FALSE(with.empty());
    EXPECT_EQ(with, textsWith({}));
    for (const auto& text : with) EXPECT_EQ(text.find("lower case"), std::string::npos) << text;
  }
}

TEST(OfflineWritingTest, TheChosenToneChangesTheSamples) {
  struct Case {
    std::string page;
    std::string input;
    bool toned;
  };
  const Case cases[] = {
      {"With her given name", "Anna", true},
      {"Compliment from bio details", "Hanna, 27\nLoves hiking", true},
      {"Create a random joke", "", true},
      {"Provide a random response", "guy: hey\ngirl: I just got back from Norway", true},
      {"Add humor to your conversation", "want to grab coffee", true},
      {"Ensure your message has proper grammar", "i has a dog", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page + " / " + c.input);
    const auto textsIn = [&](std::optional<prompt::Tone> tone) {
      platform::SeededRandom random{11};
      return offlineReplyTexts(promptFor(c.page, c.input, 11, tone), 3, random);
    };
    const auto plain = textsIn(std::nullopt);
    ASSERT_FALSE(plain.empty());
    std::vector<std::vector<std::string>> seen{plain};
    for (const auto tone : prompt::kTones) {
      SCOPED_TRACE(std::string(prompt::toneName(tone)));
      const auto texts = textsIn(tone);
      ASSERT_EQ(texts.size(), plain.size());
      if (!c.toned) {
        EXPECT_EQ(texts, plain);
        continue;
      }
      for (std::size_t i = 0; i < texts.size(); ++i) {
        // The same sample with the tone's words added: the material is still answered.
        EXPECT_TRUE(texts[i].starts_with(plain[i])) << texts[i];
        EXPECT_GT(texts[i].size(), plain[i].size()) << texts[i];
      }
      EXPECT_EQ(std::ranges::find(seen, texts), seen.end()) << ::testing::PrintToString(texts);
      seen.push_back(texts);
    }
  }
}

// The last word of each line of `poem`.
std::vector<std::string> lineEndings(std::string_view poem) {
  std::vector<std::string> endings;
  for (std::size_t at = 0; at <= poem.size();) {
    const auto end = std::min(poem.find('\n', at), poem.size());
    const auto words = wordsOf(poem.substr(at, end - at));
    if (!words.empty()) endings.push_back(words.back());
    at = end + 1;
  }
  return endings;
}

// A poem rhymes whatever name or detail it is written for: its lines end with its own words,
// never with the name or the detail, so the rhymes it was written with hold.
TEST(OfflineWritingTest, PoemLinesEndWithTheirOwnRhymes) {
  const auto poemsFor = [](const std::string& page, const std::string& input) {
    platform::SeededRandom random{3};
    auto texts = offlineReplyTexts(promptFor(page, input, 3), 3, random);
    std::ranges::sort(texts);
    return texts;
  };
  const auto reference = poemsFor("With her given name", "Anna");
  ASSERT_EQ(reference.size(), 3u);
  for (const auto& input : {"Bartholomea", "Li", "Mary-Jane", "Zoe"}) {
    SCOPED_TRACE(input);
    const auto texts = poemsFor("With her given name", input);
    ASSERT_EQ(texts.size(), reference.size());
    // Sorted by the name, the poems line up only when the names sort alike: match by shape.
    for (const auto& text : texts) {
      const auto endings = lineEndings(text);
      EXPECT_GE(endings.size(), 4u) << text;
      EXPECT_NE(std::ranges::find_if(
                    reference, [&](const std::string& r) { return lineEndings(r) == endings; }),
                reference.end())
          << text;
      std::string name = input;
      std::ranges::transform(name, name.begin(), [](unsigned char ch) { return std::tolower(ch); });
      EXPECT_EQ(std::ranges::find(endings, name), endings.end()) << text;
    }
  }
}

}  // namespace
}  // namespace lumeno::proxy
