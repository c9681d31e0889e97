/*
 * Runs the prompt command in process through commandOutput and checks the prompt text it builds
 * from a page path, input, seed, language and tone, as well as the usage errors for bad journeys.
 * The language, default tone and about-me text are also read from the shared defaults suite. For
 * that reason, tests that compare texts first set or clear those entries through StoredLanguage
 * and SharedSettings, since a leftover entry would change the prompt.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "catalogue/example_block.h"
#include "cli/arguments.h"
#include "cli/command_output.h"
#include "keyboard/shared_settings.h"
#include "platform/defaults_store.h"

namespace lumeno::cli {

int runPromptCommand(Arguments& args);

namespace {

using Words = std::vector<std::string>;

// Returns the text the command prints for these words; a UsageError thrown by the command reaches
// the caller, which usageError relies on.
std::string prompt(Words words) {
  return commandOutput(runPromptCommand, std::move(words));
}

std::string usageError(Words words) {
  try {
    prompt(std::move(words));
  } catch (const UsageError& e) {
    return e.what();
  }
  // Returned when the command succeeds, so no expected message can match by accident.
  return "no usage error";
}

// The shared suite's "selectedLanguage" while it lives; absent again afterwards.
class StoredLanguage {
 public:
  // The result of open is dereferenced unchecked, so the shared suite must open. With no language
  // given, the key is removed, which the language test reads as English.
  explicit StoredLanguage(std::optional<std::string> language)
      : store_(*platform::DefaultsStore::open(platform::DefaultsStore::kSharedSuite)) {
    if (language) {
      EXPECT_TRUE(store_.setText("selectedLanguage", *language));
    } else {
      EXPECT_TRUE(store_.remove("selectedLanguage"));
    }
  }
  // Removes the key when the scope ends, even if it was absent before, so later tests start
  // without it.
  ~StoredLanguage() { EXPECT_TRUE(store_.remove("selectedLanguage")); }

 private:
  platform::DefaultsStore store_;
};

constexpr std::string_view kPoemPath = "Openers/Craft a poem/Use her name in a poem";

TEST(PromptCommandTest, InputBecomesTheLeafsMaterial) {
  StoredLanguage english(std::nullopt);
  const auto text = prompt({"--path", std::string(kPoemPath), "--input", "Anna", "--seed", "7"});
  EXPECT_TRUE(text.starts_with(catalogue::kExampleHeader)) << text;
  EXPECT_TRUE(text.contains("Compose a short poem  (")) << text;
  EXPECT_TRUE(
      text.ends_with("If girl's name is given, incorporate it. Based on her name which is Anna\n"))
      << text;
}

TEST(PromptCommandTest, SameSeedSamePromptOtherSeedOtherDraws) {
  const Words words = {"--path", "Reply/Add Humor", "--input", "girl: hi\nguy: hey"};
  auto seeded = [&](std::string seed) {
    auto all = words;
    all.insert(all.end(), {"--seed", seed, "--language", "English"});
    return prompt(all);
  };
  // One seed must give identical text. Across seeds 0 to 4, at least two texts must differ, so
  // seeding that changed no draw would fail.
  EXPECT_EQ(seeded("1"), seeded("1"));
  std::set<std::string> differing;
  for (int seed = 0; seed < 5; ++seed) differing.insert(seeded(std::to_string(seed)));
  EXPECT_GT(differing.size(), 1u);
}

TEST(PromptCommandTest, LanguageComesFromTheSharedSuiteUnlessGiven) {
  const Words path = {"--path", "Improve/Check Grammar", "--input", "i has dog", "--seed", "0"};
  const std::string clause =
      "(i need it in Spanish language, don't give me translation into English)";
  {
    // Each block's StoredLanguage removes the key at its closing brace, before the next block
    // stores Spanish.
    StoredLanguage absent(std::nullopt);
    EXPECT_FALSE(prompt(path).contains("(i need it in")) << "absent key reads as English";
  }
  {
    StoredLanguage spanish("Spanish");
    EXPECT_TRUE(prompt(path).contains("structure " + clause + ". The final"));
    auto french = path;
    french.insert(french.end(), {"--language", "French"});
    // An explicit --language overrides the stored Spanish.
    EXPECT_TRUE(prompt(french).contains("(i need it in French language"));
  }
}

// `prompt --path P --input X --seed 3` as the keyboard would send it with the stored settings.
std::string seededPoem(Words more = {}) {
  Words words = {"--path", std::string(kPoemPath), "--input", "Anna", "--seed", "3"};
  words.insert(words.end(), more.begin(), more.end());
  return prompt(words);
}

TEST(PromptCommandTest, ToneAddsItsWordAndChangesNothingElse) {
  StoredLanguage english(std::nullopt);
  const auto without = seededPoem();
  for (const std::string tone : {"flirty", "Funny", "SINCERE", "bold", "casual"}) {
    const auto with = seededPoem({"--tone", tone});
    std::string word = tone;
    // The sentence uses the tone in lower case, so "SINCERE" must appear as "sincere"; the cast to
    // unsigned char keeps tolower's argument non-negative.
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string sentence = "Write it in a " + word + " tone.";
    const auto at = with.find(sentence);
    ASSERT_NE(at, std::string::npos) << with;
    // The poem's instruction ends with a blank: the sentence and one blank are all that is new.
    EXPECT_EQ(with.substr(0, at) + with.substr(at + sentence.size() + 1), without) << tone;
  }
  // "none" must add nothing, leaving the text equal to the toneless prompt.
  EXPECT_EQ(seededPoem({"--tone", "none"}), without);
}

TEST(PromptCommandTest, UnknownTonesAreUsageErrors) {
  EXPECT_EQ(
      usageError({"--path", std::string(kPoemPath), "--input", "Anna", "--tone", "sarcastic"}),
      "unknown tone \"sarcastic\"; choose one of: flirty, funny, sincere, bold, casual, none.");
}

TEST(PromptCommandTest, StoredDefaultToneAndAboutMeAreUsedUntilCleared) {
  StoredLanguage english(std::nullopt);
  const auto fresh = seededPoem();
  // SharedSettings writes the same defaults suite the command reads. The tone and about-me entries
  // are cleared at the end, so the last prompt must equal fresh and later tests see no stored
  // voice.
  auto shared = *keyboard::SharedSettings::open();
  ASSERT_TRUE(shared.setDefaultTone(prompt::Tone::bold));
  ASSERT_TRUE(shared.setAboutMe(prompt::AboutMeField::name, "Sam"));
  ASSERT_TRUE(shared.setAboutMe(prompt::AboutMeField::interests, "climbing, jazz"));
  const auto voiced = seededPoem();
  // The about-me sentence comes before the tone sentence, and the two interests are joined with
  // "and".
  EXPECT_TRUE(voiced.contains("About me: Sam, likes climbing and jazz. Write it in a bold tone. "))
      << voiced;
  EXPECT_FALSE(seededPoem({"--tone", "none"}).contains("tone.")) << "--tone none wins";
  ASSERT_TRUE(shared.setDefaultTone(std::nullopt));
  ASSERT_TRUE(shared.clearAboutMe());
  EXPECT_EQ(seededPoem(), fresh);
}

TEST(PromptCommandTest, BadJourneysAreUsageErrors) {
  struct Case {
    Words words;
    std::string message;
  };
  // In the seed row, the accepted range runs from 0 to the largest signed 64-bit value, so -1 is
  // refused.
  const Case cases[] = {
      {{}, "--path is required."},
      {{"--path", "Reply/Add Humor"},
       "\"Reply/Add Humor\" needs --input (typed text or a transcript)."},
      {{"--path", "Openers/Whip Up a Witty Joke/Random Joke", "--input", "x"},
       "\"Openers/Whip Up a Witty Joke/Random Joke\" takes no input; leave out --input."},
      {{"--path", "Openers/Whip Up a Witty Joke", "--input", "x"},
       "\"Openers/Whip Up a Witty Joke\" is a menu; choose one of: \"Bio-based Openers\", "
       "\"Bio-based Openers#2\", \"Random Joke\", \"Naughty Wits\", \"Naughty Bio Wits\"."},
      {{"--path", "Reply/Add Humor", "--input", "x", "--seed", "-1"},
       "--seed takes a whole number from 0 to 9223372036854775807, not \"-1\"."},
      {{"--path", "Reply/Add Humor", "extra"}, "prompt takes no positional arguments."},
  };
  for (const auto& c : cases) EXPECT_EQ(usageError(c.words), c.message);
}

TEST(PromptCommandTest, ImproveRunsWithoutHostText) {
  const auto text = prompt({"--path", "Improve/Add humor", "--language", "English", "--seed", "0"});
  // With no --input, the Improve page still builds a prompt, ending with the page's own prompt
  // text straight after "standalone text.".
  EXPECT_TRUE(text.ends_with("standalone text.Make it funny (refined humor e.g.): \n")) << text;
}

}  // namespace
}  // namespace lumeno::cli
