// lumeno history [list | clear]
// The answers the keyboard kept (the one left in the message field, or the one sent), newest
// first, as the containing app's "History" page lists them. `list` prints each answer as it was
// written, on a line of its own (a poem keeps its line breaks, so it takes several); `clear`
// forgets them all, favourites too.

#include <iostream>
#include <string>

#include "cli/command.h"
#include "cli/shared_settings_access.h"
#include "keyboard/answer_history.h"

namespace lumeno::cli {

int runHistoryCommand(Arguments& args) {
  const auto words = args.positional();
  const std::string action = words.empty() ? "list" : words.front();
  if (action != "list" && action != "clear") {
    throw UsageError("unknown action \"" + action + "\"; choose list or clear.");
  }
  if (words.size() > 1) throw UsageError("history " + action + " takes no further arguments.");
  auto settings = openSharedSettings();
  keyboard::AnswerHistory history(settings.store());
  if (action == "clear") {
    if (auto cleared = history.clear(); !cleared) {
      throw CommandError("Cannot clear the history: " + cleared.error().description);
    }
    return 0;
  }
  for (const auto& entry : history.entries()) std::cout << entry.text << "\n";
  return 0;
}

}  // namespace lumeno::cli
