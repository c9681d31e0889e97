// lumeno history [list | clear]
// The answers the keyboard kept (the one left in the message field, or the one sent), newest
// first, as the containing app's "History" page lists them. `list` prints each answer on one line
// of its own: a line break inside it (a poem's) is written as the two characters "\n" and a
// backslash as "\\", so every line is one whole answer and the text can be read back exactly;
// `clear` forgets them all, favourites too.

#include <iostream>
#include <string>
#include <string_view>

#include "cli/command.h"
#include "cli/shared_settings_access.h"
#include "keyboard/answer_history.h"

namespace lumeno::cli {

namespace {

// `text` on one line: "\r\n", "\r" and "\n" as "\n", a backslash as "\\".
std::string oneLine(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n' || c == '\r') {
      out += "\\n";
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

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
  for (const auto& entry : history.entries()) std::cout << oneLine(entry.text) << "\n";
  return 0;
}

}  // namespace lumeno::cli
