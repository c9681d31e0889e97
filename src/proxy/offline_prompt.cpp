#include "proxy/offline_prompt.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <vector>

namespace lumeno::proxy {

namespace {

constexpr std::string_view kExampleHeader = "Below are some good examples";

bool isUpper(char c) {
  return std::isupper(static_cast<unsigned char>(c)) != 0;
}
bool isAlpha(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool isDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The instructions start after the example block, when there is one.
std::string_view instructionOf(std::string_view prompt) {
  if (!prompt.starts_with(kExampleHeader)) return prompt;
  const auto end = prompt.find("\"\n\n");
  return end == std::string_view::npos ? prompt : prompt.substr(end + 3);
}

OfflineKind kindOf(std::string_view instruction) {
  const auto opening = instruction.substr(0, 140);
  if (opening.starts_with("Compose a short poem")) return OfflineKind::poem;
  if (opening.starts_with("Improve the given")) return OfflineKind::improve;
  if (opening.starts_with("This is a dialog between")) return OfflineKind::reply;
  if (opening.starts_with("Formulate a brief")) return OfflineKind::question;
  if (opening.starts_with("Craft a short (") && contains(opening, "opener joke")) {
    return OfflineKind::joke;
  }
  if (opening.starts_with("Craft a very brief (")) {
    if (contains(opening, "funny compliment")) return OfflineKind::compliment;
    if (contains(opening, "sentences) text. ")) return OfflineKind::game;
    if (contains(opening, "sentences) conversation opener")) return OfflineKind::opener;
  }
  return OfflineKind::unknown;
}

// What follows the kind's instruction template: the pages' prompts and the user's material.
std::string_view tailOf(std::string_view instruction, OfflineKind kind) {
  std::string_view ending;
  switch (kind) {
    case OfflineKind::poem:
      ending = "incorporate it. ";
      break;
    case OfflineKind::improve:
      ending = "standalone text.";
      break;
    case OfflineKind::reply:
      ending = "her last message";
      break;
    case OfflineKind::question:
    case OfflineKind::compliment:
      ending = "Tinder or Bumble.";
      break;
    case OfflineKind::joke:
      ending = "'is your name google'. ";
      break;
    case OfflineKind::game:
      ending = "sentences) text. ";
      break;
    case OfflineKind::opener:
      ending = "'is your name google...'. ";
      break;
    case OfflineKind::unknown:
      return instruction;
  }
  const auto at = instruction.find(ending);
  if (at == std::string_view::npos) return instruction;
  auto tail = instruction.substr(at + ending.size());
  if (kind == OfflineKind::reply) {
    // The reply template ends with a persona part: ". " or a sentence about a comedian.
    if (tail.starts_with(". ")) {
      tail.remove_prefix(2);
    } else if (const auto persona = tail.find("related to him. ");
               persona != std::string_view::npos) {
      tail.remove_prefix(persona + 16);
    }
  }
  return tail;
}

OfflineImprovement improvementOf(std::string_view tail) {
  // A sentence added after the instruction (the tone's) leaves a blank before the page's words.
  tail = trimmed(tail);
  if (tail.starts_with("Make it funny")) return OfflineImprovement::humor;
  if (tail.starts_with("Make it sophisticated")) return OfflineImprovement::serious;
  if (tail.starts_with("Check grammar")) return OfflineImprovement::grammar;
  return OfflineImprovement::none;
}

std::string capitalisedWords(std::string_view text) {
  std::string out(trimmed(text));
  bool start = true;
  for (char& c : out) {
    if (start && isAlpha(c)) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    start = c == ' ' || c == '-';
  }
  return out;
}

// The material of a page that asks for names: hers is the last of two ("Tom, Anna"), else the
// one given; "" when that is no name (three words or more, digits, punctuation).
std::string nameFromNames(std::string_view material) {
  std::vector<std::string_view> names;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= material.size(); ++i) {
    if (i == material.size() || material[i] == ',' || material[i] == '&' || material[i] == '\n') {
      if (auto name = trimmed(material.substr(start, i - start)); !name.empty()) {
        names.push_back(name);
      }
      start = i + 1;
    }
  }
  if (names.empty()) return "";
  const auto name = names.size() >= 2 ? names[1] : names[0];
  // A sentence typed where a name was asked for is no name to greet her with.
  if (std::ranges::count(name, ' ') >= 2 || !std::ranges::all_of(name, [](char c) {
        return isAlpha(c) || c == ' ' || c == '-' || c == '\'' ||
               static_cast<unsigned char>(c) >= 0x80;
      })) {
    return "";
  }
  return capitalisedWords(name);
}

std::string_view wordAt(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && (isAlpha(text[end]) || text[end] == '-' || text[end] == '\'')) ++end;
  return text.substr(at, end - at);
}

// Her name in a bio: after "my name is", "I'm", "call me", or a capitalised word that opens a
// line and is followed by an age ("Hanna, 27").
std::string nameInBio(std::string_view material) {
  const std::string folded = lower(material);
  for (std::string_view cue : {"my name is ", "i'm ", "i am ", "call me ", "name: "}) {
    for (auto at = folded.find(cue); at != std::string::npos; at = folded.find(cue, at + 1)) {
      if (at > 0 && isAlpha(folded[at - 1])) continue;
      const auto name = wordAt(material, at + cue.size());
      if (name.size() >= 2 && isUpper(name.front())) return std::string(name);
    }
  }
  for (std::size_t line = 0; line < material.size();) {
    const auto name = wordAt(material, line);
    std::size_t after = line + name.size();
    while (after < material.size() && (material[after] == ',' || material[after] == ' ')) ++after;
    if (name.size() >= 2 && isUpper(name.front()) && after < material.size() &&
        isDigit(material[after])) {
      return std::string(name);
    }
    const auto next = material.find('\n', line);
    if (next == std::string_view::npos) break;
    line = next + 1;
  }
  return "";
}

// Interests a bio or a message often names, and how a sentence mentions them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 52> kInterests{{
    {"hiking", "hiking"},
    {"hike", "hiking"},
    {"hikes", "hiking"},
    {"coffee", "coffee"},
    {"dog", "dogs"},
    {"dogs", "dogs"},
    {"cat", "cats"},
    {"cats", "cats"},
    {"travel", "travel"},
    {"traveling", "travel"},
    {"travelling", "travel"},
    {"books", "books"},
    {"reading", "books"},
    {"music", "music"},
    {"yoga", "yoga"},
    {"pizza", "pizza"},
    {"tacos", "tacos"},
    {"wine", "wine"},
    {"beach", "the beach"},
    {"running", "running"},
    {"gym", "the gym"},
    {"climbing", "climbing"},
    {"cooking", "cooking"},
    {"baking", "baking"},
    {"art", "art"},
    {"movies", "movies"},
    {"films", "films"},
    {"dancing", "dancing"},
    {"photography", "photography"},
    {"surfing", "surfing"},
    {"sushi", "sushi"},
    {"gaming", "gaming"},
    {"concerts", "concerts"},
    {"festivals", "festivals"},
    {"plants", "plants"},
    {"mountains", "the mountains"},
    {"tennis", "tennis"},
    {"skiing", "skiing"},
    {"camping", "camping"},
    {"brunch", "brunch"},
    {"pasta", "pasta"},
    {"chocolate", "chocolate"},
    {"netflix", "Netflix"},
    {"football", "football"},
    {"soccer", "soccer"},
    {"painting", "painting"},
    {"guitar", "guitar"},
    {"piano", "piano"},
    {"sunsets", "sunsets"},
    {"karaoke", "karaoke"},
    {"cocktails", "cocktails"},
    {"horses", "horses"},
}};

std::string interestIn(std::string_view text) {
  const std::string folded = lower(text);
  for (std::size_t at = 0; at < folded.size();) {
    if (!isAlpha(folded[at])) {
      ++at;
      continue;
    }
    const auto word = wordAt(folded, at);
    for (const auto& [key, phrase] : kInterests) {
      if (word == key) return std::string(phrase);
    }
    at += word.size();
  }
  return "";
}

// A place the text names: the capitalised words after "from", "in", "to", "at", "visited" or
// "near" ("I just got back from New Zealand" gives "New Zealand"); "" when there is none. A
// sentence can mention a place by its name, where a quoted fragment of her words would lose its
// quotes in the keyboard and run into the sentence around it.
std::string placeIn(std::string_view text) {
  static constexpr std::array<std::string_view, 7> kCues{"from",    "in",       "to",  "at",
                                                         "visited", "visiting", "near"};
  const std::string folded = lower(text);
  for (std::size_t at = 0; at < text.size();) {
    if (!isAlpha(text[at])) {
      ++at;
      continue;
    }
    const auto word = wordAt(folded, at);
    at += word.size();
    if (std::ranges::find(kCues, word) == kCues.end()) continue;
    std::string place;
    for (std::size_t next = at; next < text.size() && text[next] == ' ';) {
      const auto name = wordAt(text, next + 1);
      if (name.size() < 2 || !isUpper(name.front())) break;
      if (!place.empty()) place += ' ';
      place += name;
      next += 1 + name.size();
    }
    if (!place.empty()) return place;
  }
  return "";
}

// Something to write about in her words: an interest she names, else a place.
std::string topicIn(std::string_view text) {
  auto topic = interestIn(text);
  return topic.empty() ? placeIn(text) : topic;
}

// What she said last: the last line labelled "girl: ", else the last line's text after its label.
std::string herLastMessageIn(std::string_view tail) {
  std::string_view last;
  std::string_view fallback;
  for (std::size_t at = 0; at < tail.size();) {
    const auto end = std::min(tail.find('\n', at), tail.size());
    const auto line = tail.substr(at, end - at);
    at = end + 1;
    if (trimmed(line).empty()) continue;
    const auto colon = line.rfind(": ");
    fallback = colon == std::string_view::npos ? line : line.substr(colon + 2);
    const auto label = line.rfind("girl: ");
    if (label != std::string_view::npos && (label == 0 || line[label - 1] == ' ')) {
      last = line.substr(label + 6);
    }
  }
  return std::string(trimmed(last.empty() ? fallback : last));
}

constexpr std::string_view kToneOpening = "Write it in a ";
constexpr std::string_view kToneEnding = " tone. ";

// Takes the tone sentence out of `instruction`, so the kinds' templates read as without one, and
// gives the tone it asks for (none for a tone this responder has no writing for).
OfflineTone takeTone(std::string& instruction) {
  static constexpr std::array<std::pair<std::string_view, OfflineTone>, 5> kTones{{
      {"flirty", OfflineTone::flirty},
      {"funny", OfflineTone::funny},
      {"sincere", OfflineTone::sincere},
      {"bold", OfflineTone::bold},
      {"casual", OfflineTone::casual},
  }};
  const auto at = instruction.find(kToneOpening);
  if (at == std::string::npos) return OfflineTone::none;
  const auto end = instruction.find(kToneEnding, at);
  if (end == std::string::npos) return OfflineTone::none;
  const auto name = lower(std::string_view(instruction)
                              .substr(at + kToneOpening.size(), end - at - kToneOpening.size()));
  const auto tone =
      std::ranges::find(kTones, name, &std::pair<std::string_view, OfflineTone>::first);
  if (tone == kTones.end()) return OfflineTone::none;
  instruction.erase(at, end + kToneEnding.size() - at);
  return tone->second;
}

constexpr std::string_view kAboutMeOpening = "About me: ";

// Takes the sender's own sentence ("About me: Sam, 29; writes short.") out of `instruction`: the
// samples are not written in their voice, and the sentence would otherwise be read as the page's
// words or the user's material. It ends at its first ". " (or the instruction's end).
void takeAboutMe(std::string& instruction) {
  std::size_t at = instruction.find(kAboutMeOpening);
  while (at != std::string::npos && at > 0 && instruction[at - 1] != ' ') {
    at = instruction.find(kAboutMeOpening, at + 1);
  }
  if (at == std::string::npos) return;
  const auto end = instruction.find(". ", at);
  instruction.erase(at, end == std::string::npos ? std::string::npos : end + 2 - at);
}

}  // namespace

OfflinePrompt readOfflinePrompt(std::string_view prompt) {
  OfflinePrompt read;
  std::string withoutTone(instructionOf(prompt));
  read.tone = takeTone(withoutTone);
  takeAboutMe(withoutTone);
  const std::string_view instruction = withoutTone;
  read.kind = kindOf(instruction);
  const auto tail = tailOf(instruction, read.kind);

  if (read.kind == OfflineKind::improve) {
    read.improvement = improvementOf(tail);
    const auto colon = tail.find(": ");
    read.material =
        std::string(trimmed(colon == std::string_view::npos ? tail : tail.substr(colon + 2)));
    return read;
  }
  if (read.kind == OfflineKind::reply) {
    read.material = std::string(trimmed(tail));
    read.herLastMessage = herLastMessageIn(tail);
    read.detail = topicIn(read.herLastMessage);
    return read;
  }

  // The user's material ends the prompt with a line break; without one, the pages asked for none.
  if (!contains(tail, "\n")) return read;
  const auto firstLine = tail.substr(0, tail.find('\n'));
  std::size_t leadIn = std::string_view::npos;
  for (std::string_view cue : {": ", "which is ", "name is ", "<answer>)", "that?'"}) {
    if (const auto at = firstLine.rfind(cue); at != std::string_view::npos) {
      const auto end = at + cue.size();
      if (leadIn == std::string_view::npos || end > leadIn) leadIn = end;
    }
  }
  const auto pagePrompt = tail.substr(0, leadIn == std::string_view::npos ? 0 : leadIn);
  read.material = std::string(trimmed(tail.substr(pagePrompt.size())));
  if (read.material.empty()) return read;

  if (contains(lower(pagePrompt), "name")) {
    read.herName = nameFromNames(read.material);
  } else {
    read.herName = nameInBio(read.material);
    read.detail = topicIn(read.material);
  }
  return read;
}

}  // namespace lumeno::proxy
