/*
 * Takes named flags and options out of a command's word list, stopping each search at the first
 * lone `--`. Callers take all their options first and then call positional(), which rejects any
 * `--word` still left before that marker.
 */
#include "cli/arguments.h"

#include <charconv>

namespace lumeno::cli {

namespace {
bool isOption(const std::string& word) {
  // A word must be longer than the two dashes, so a lone `--` counts as the end-of-options marker,
  // not as an option.
  return word.size() > 2 && word.starts_with("--");
}
}  // namespace

bool Arguments::takeFlag(std::string_view name) {
  // The scan stops at the first `--`, so a matching word after it is positional and is never taken
  // as a flag.
  for (auto it = words_.begin(); it != words_.end() && *it != "--"; ++it) {
    if (*it == name) {
      words_.erase(it);
      return true;
    }
  }
  return false;
}

std::optional<std::string> Arguments::takeValue(std::string_view name) {
  const std::string prefix = std::string(name) + "=";
  for (auto it = words_.begin(); it != words_.end() && *it != "--"; ++it) {
    if (it->starts_with(prefix)) {
      std::string value = it->substr(prefix.size());
      words_.erase(it);
      return value;
    }
    if (*it == name) {
      // `--name` given as the last word is an error. Otherwise the next word is taken as the value
      // whatever it is, even if it starts with dashes.
      if (it + 1 == words_.end()) throw UsageError(std::string(name) + " needs a value.");
      std::string value = *(it + 1);
      words_.erase(it, it + 2);
      return value;
    }
  }
  return std::nullopt;
}

std::optional<long long> Arguments::takeInteger(std::string_view name, long long min,
                                                long long max) {
  auto text = takeValue(name);
  if (!text) return std::nullopt;
  long long value = 0;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  // from_chars rejects a leading "+" or blank, "12x" fails the end check, and a number too large
  // for long long fails with result_out_of_range.
  if (error != std::errc() || end != text->data() + text->size() || value < min || value > max) {
    throw UsageError(std::string(name) + " takes a whole number from " + std::to_string(min) +
                     " to " + std::to_string(max) + ", not \"" + *text + "\".");
  }
  return value;
}

std::vector<std::string> Arguments::positional() const {
  std::vector<std::string> rest;
  bool optionsEnded = false;
  for (const auto& word : words_) {
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && isOption(word)) {
      throw UsageError("Unknown option " + word + ".");
    } else {
      rest.push_back(word);
    }
  }
  return rest;
}

}  // namespace lumeno::cli
