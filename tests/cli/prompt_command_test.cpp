#include <gtest/gtest.h>

#include <set>

#include "catalogue/example_block.h"
#include "cli/arguments.h"
#include "cli/command_output.h"
#include "platform/defaults_store.h"

namespace lumeno::cli {

int runPromptCommand(Arguments& args);

namespace {

using Words = std::vector<std::string>;

std::string prompt(Words words) {
  return commandOutput(runPromptCommand, std::move(words));
}

std::string usageError(Words words) {
  try {
    prompt(std::move(words));
  } catch (const UsageError& e) {
    return e.what();
  }
  return "no usage error";
}

// The shared suite's "selectedLanguage" while it lives; absent again afterwards.
class StoredLanguage {
 public:
  explicit StoredLanguage(std::optional<std::string> language)
      : store_(*platform::DefaultsStore::open(platform::DefaultsStore::kSharedSuite)) {
    if (language) {
      EXPECT_TRUE(store_.setText("selectedLanguage", *language));
    } else {
      EXPECT_TRUE(store_.remove("selectedLanguage"));
    }
  }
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
    StoredLanguage absent(std::nullopt);
    EXPECT_FALSE(prompt(path).contains("(i need it in")) << "absent key reads as English";
  }
  {
    StoredLanguage spanish("Spanish");
    EXPECT_TRUE(prompt(path).contains("structure " + clause + ". The final"));
    auto french = path;
    french.insert(french.end(), {"--language", "French"});
    EXPECT_TRUE(prompt(french).contains("(i need it in French language"));
  }
}

TEST(PromptCommandTest, BadJourneysAreUsageErrors) {
  struct Case {
    Words words;
    std::string message;
  };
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
  EXPECT_TRUE(text.ends_with("standalone text.Make it funny (refined humor e.g.): \n")) << text;
}

}  // namespace
}  // namespace lumeno::cli
