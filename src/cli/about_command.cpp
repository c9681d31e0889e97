// lumeno about show | set [--name N] [--age A] [--interests "a, b"] [--style "…"] | clear
// What the user tells about themselves, as the containing app's "About me" page keeps it in the
// shared suite. `set` changes only the fields it is given ("" clears one); a value refused by
// its check changes nothing at all.

#include <array>
#include <iostream>
#include <utility>

#include "catalogue/conversation_opener_type.h"
#include "cli/command.h"
#include "cli/shared_settings_access.h"
#include "prompt/about_me.h"

namespace lumeno::cli {

namespace {

using prompt::AboutMeField;

constexpr std::array<std::pair<AboutMeField, std::string_view>, 4> kOptions = {{
    {AboutMeField::name, "--name"},
    {AboutMeField::age, "--age"},
    {AboutMeField::interests, "--interests"},
    {AboutMeField::style, "--style"},
}};

void show(const prompt::AboutMe& about) {
  const auto line = [](std::string_view field, const std::string& value) {
    std::cout << field << ": " << (value.empty() ? "(not given)" : value) << "\n";
  };
  line("name", about.name);
  line("age", about.age);
  line("interests", about.interests);
  line("style", about.style);
  const auto opener = prompt::aboutMeSentence(about, catalogue::ConversationOpenerType::compliment);
  if (!opener.empty()) std::cout << "openers and replies: " << opener << "\n";
  const auto improve = prompt::aboutMeSentence(about, catalogue::ConversationOpenerType::improve);
  if (!improve.empty()) std::cout << "improve: " << improve << "\n";
}

// The values of the options given, in the order of kOptions.
std::vector<std::pair<AboutMeField, std::string>> takeChanges(Arguments& args) {
  std::vector<std::pair<AboutMeField, std::string>> changes;
  for (const auto& [field, option] : kOptions) {
    if (auto value = args.takeValue(option)) changes.emplace_back(field, *std::move(value));
  }
  return changes;
}

void set(const std::vector<std::pair<AboutMeField, std::string>>& changes,
         keyboard::SharedSettings& settings) {
  if (changes.empty()) throw UsageError("about set needs --name, --age, --interests or --style.");
  // Every value is checked before any is stored.
  for (const auto& [field, value] : changes) {
    if (auto checked = prompt::checkAboutMeValue(field, value); !checked) {
      throw CommandError(checked.error().description);
    }
  }
  for (const auto& [field, value] : changes) {
    if (auto stored = settings.setAboutMe(field, value); !stored) {
      throw CommandError("Cannot store the " + std::string(prompt::aboutMeFieldName(field)) + ": " +
                         stored.error().description);
    }
  }
}

}  // namespace

int runAboutCommand(Arguments& args) {
  const auto changes = takeChanges(args);
  const auto words = args.positional();
  const std::string action = words.empty() ? "show" : words.front();
  if (action != "show" && action != "set" && action != "clear") {
    throw UsageError("unknown action \"" + action + "\"; choose show, set or clear.");
  }
  if (words.size() > 1) throw UsageError("about " + action + " takes no further arguments.");
  if (action != "set" && !changes.empty()) {
    throw UsageError("--name, --age, --interests and --style go with about set.");
  }
  auto settings = openSharedSettings();
  if (action == "set") {
    set(changes, settings);
  } else if (action == "clear") {
    if (auto cleared = settings.clearAboutMe(); !cleared) {
      throw CommandError("Cannot clear About me: " + cleared.error().description);
    }
  }
  show(settings.aboutMe());
  return 0;
}

}  // namespace lumeno::cli
