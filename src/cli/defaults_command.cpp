// `lumeno defaults`: reads and writes the settings suites, in the manner of the `defaults` tool.
//
//   defaults read SUITE               every key of the suite, as { key = value; ... }
//   defaults read SUITE KEY           the value alone: a text as it is, a number, a list as ( ... )
//   defaults write SUITE KEY VALUE    a text; or -string TEXT, -int N, -array [ITEM ...]
//   defaults delete SUITE [KEY]       one key, or every key of the suite

#include <charconv>
#include <cstdint>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "cli/command.h"
#include "platform/defaults_store.h"
#include "platform/lumeno_home.h"

namespace lumeno::cli {

namespace {

using platform::DefaultsStore;
using platform::DefaultsValue;

// Every action opens its suite through here, in the "defaults" folder of the lumeno home; if the
// home cannot be found or the suite cannot be opened, the failure becomes a CommandError with its
// description. read and delete pass Missing::fail, while write passes Missing::create.
DefaultsStore openSuite(const std::string& suite, DefaultsStore::Missing missing) {
  auto home = platform::lumenoHome();
  if (!home) throw CommandError(home.error().description);
  auto store = DefaultsStore::openIn(*home / "defaults", suite, missing);
  if (!store) throw CommandError(store.error().description);
  return *std::move(store);
}

// Bare when made only of letters, digits, '_' and '.'; otherwise quoted with C-style escapes.
std::string quoted(const std::string& text) {
  // An empty text is never bare, so it is printed as "" and not as nothing at all.
  const bool bare = !text.empty() && text.find_first_not_of(
                                         "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                         "0123456789_.") == std::string::npos;
  if (bare) return text;
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        // Any other byte below 0x20 becomes a backslash and three octal digits. For example, byte
        // 27 gives (27>>6)&7 = 0, (27>>3)&7 = 3 and 27&7 = 3, so it prints as "\033". Bytes from
        // 0x20 up are copied unchanged.
        if (static_cast<unsigned char>(c) < 0x20) {
          const char digits[] = {'\\', static_cast<char>('0' + ((c >> 6) & 7)),
                                 static_cast<char>('0' + ((c >> 3) & 7)),
                                 static_cast<char>('0' + (c & 7)), '\0'};
          out += digits;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string listText(const std::vector<std::string>& items, const std::string& indent) {
  // An empty list still takes two lines: "(" and then the indent followed by ")".
  if (items.empty()) return "(\n" + indent + ")";
  std::string out = "(\n";
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Each item sits four blanks deeper than the closing parenthesis and is quoted, with a comma
    // after every item but the last. For example, {"a", "b c"} with indent "" gives "(\n    a,\n
    // \"b c\"\n)".
    out += indent + "    " + quoted(items[i]) + (i + 1 < items.size() ? ",\n" : "\n");
  }
  return out + indent + ")";
}

// A value inside the whole-suite listing.
std::string nestedText(const DefaultsValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return quoted(*text);
  if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
  // The four-blank indent lines the list's closing parenthesis up with the keys of the whole-suite
  // listing.
  return listText(std::get<std::vector<std::string>>(value), "    ");
}

// A value read on its own: texts are printed as they are.
std::string plainText(const DefaultsValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
  return listText(std::get<std::vector<std::string>>(value), "");
}

std::string missingKey(const std::string& suite, const std::string& key) {
  return "The key \"" + key + "\" does not exist in the suite \"" + suite + "\".";
}

int readDefaults(const std::vector<std::string>& words) {
  // words[0] is "read". Two words mean read SUITE, and three mean read SUITE KEY.
  if (words.size() < 2 || words.size() > 3) throw UsageError("read takes SUITE and maybe KEY.");
  auto store = openSuite(words[1], DefaultsStore::Missing::fail);
  if (words.size() == 3) {
    // Any failed lookup is reported as a missing key, in the tool's own wording, not with the
    // store's error.
    auto value = store.value(words[2]);
    if (!value) throw CommandError(missingKey(words[1], words[2]));
    std::cout << plainText(*value) << "\n";
    return 0;
  }
  // Prints each entry as `    key = value;` between braces. Keys and texts are quoted when they
  // are not bare.
  auto all = store.all();
  if (!all) throw CommandError(all.error().description);
  std::cout << "{\n";
  for (const auto& [key, value] : *all) {
    std::cout << "    " << quoted(key) << " = " << nestedText(value) << ";\n";
  }
  std::cout << "}\n";
  return 0;
}

DefaultsValue valueToWrite(const std::vector<std::string>& words) {
  // words: write SUITE KEY <value words...>
  const std::vector<std::string> value(words.begin() + 3, words.end());
  if (value.empty()) throw UsageError("write needs a value.");
  // -array takes every word after it as an item, and there may be none, so "write S K -array"
  // stores an empty list.
  if (value[0] == "-array") return std::vector<std::string>(value.begin() + 1, value.end());
  if (value[0] == "-int" || value[0] == "-string") {
    if (value.size() != 2) throw UsageError(value[0] + " takes one value.");
    if (value[0] == "-string") return value[1];
    std::int64_t number = 0;
    const auto& digits = value[1];
    // from_chars must use up the whole word, so "12x" is refused. So are a value beyond int64,
    // which gives an errc, and a leading '+', which from_chars does not accept.
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size()) {
      throw UsageError("-int takes a whole number, not \"" + digits + "\".");
    }
    return number;
  }
  // Without a leading flag the value must be a single word, so a text with blanks has to be quoted
  // for the shell. A flag word counts as a flag only in the first position.
  if (value.size() != 1) {
    throw UsageError("write takes one text; quote it, or give a list with -array.");
  }
  return value[0];
}

int writeDefaults(const std::vector<std::string>& words) {
  if (words.size() < 4) throw UsageError("write takes SUITE, KEY and a value.");
  // The value is parsed before the suite is opened, so a malformed value stops the command before
  // any suite can be created.
  const DefaultsValue value = valueToWrite(words);
  auto store = openSuite(words[1], DefaultsStore::Missing::create);
  if (auto written = store.setValue(words[2], value); !written) {
    throw CommandError(written.error().description);
  }
  return 0;
}

int deleteDefaults(const std::vector<std::string>& words) {
  if (words.size() < 2 || words.size() > 3) throw UsageError("delete takes SUITE and maybe KEY.");
  auto store = openSuite(words[1], DefaultsStore::Missing::fail);
  // With no key given, every key of the suite is removed.
  if (words.size() == 2) {
    if (auto removed = store.removeAll(); !removed) throw CommandError(removed.error().description);
    return 0;
  }
  // The result carries a bool. A failure is the store's error, and false means the key was not in
  // the suite.
  auto removed = store.remove(words[2]);
  if (!removed) throw CommandError(removed.error().description);
  if (!*removed) throw CommandError(missingKey(words[1], words[2]));
  return 0;
}

}  // namespace

int runDefaultsCommand(Arguments& args) {
  // Each action gets the whole word list, the action included, so the suite is always words[1] and
  // the key words[2].
  const auto words = args.positional();
  if (words.empty()) throw UsageError("say read, write or delete.");
  if (words[0] == "read") return readDefaults(words);
  if (words[0] == "write") return writeDefaults(words);
  if (words[0] == "delete") return deleteDefaults(words);
  throw UsageError("unknown action \"" + words[0] + "\"; say read, write or delete.");
}

}  // namespace lumeno::cli
