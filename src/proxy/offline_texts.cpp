/*
 * Writes the offline sample texts. untonedTexts picks a builder by kind: fixed templates for
 * poems, compliments, jokes and openers, questions and games, filled with her name and detail
 * through Slots; canned answers picked by the first word of her last question for replies; and
 * rewrites of the user's material for improvements. inTone then appends the chosen tone's sentence
 * to each text. correctedGrammar and formalText are word-level passes over fixed tables, followed
 * by spacing, capitals and a final mark. An empty list means there was nothing to write from.
 */
#include "proxy/offline_texts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace lumeno::proxy {

namespace {

bool isAlpha(char c) {
  // The cast keeps negative char values, such as bytes of multi-byte characters, out of isalpha,
  // where they are undefined.
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains `from` is not
  // scanned again.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Replaces whole words (ASCII letters and apostrophes around them) found in `fixes`.
template <std::size_t N>
std::string fixWords(std::string_view text,
                     const std::array<std::pair<std::string_view, std::string_view>, N>& fixes) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    if (!isAlpha(text[at])) {
      out += text[at++];
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && (isAlpha(text[end]) || text[end] == '\'')) ++end;
    const auto word = text.substr(at, end - at);
    const auto fix =
        std::ranges::find(fixes, word, &std::pair<std::string_view, std::string_view>::first);
    out += fix == fixes.end() ? word : fix->second;
    at = end;
  }
  return out;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kSlips{{
    {"i", "I"},
    {"im", "I'm"},
    {"Im", "I'm"},
    {"i'm", "I'm"},
    {"ive", "I've"},
    {"i've", "I've"},
    {"i'd", "I'd"},
    {"i'll", "I'll"},
    {"dont", "don't"},
    {"cant", "can't"},
    {"wont", "won't"},
    {"didnt", "didn't"},
    {"doesnt", "doesn't"},
    {"isnt", "isn't"},
    {"wasnt", "wasn't"},
    {"youre", "you're"},
    {"thats", "that's"},
    {"whats", "what's"},
    {"teh", "the"},
    {"alot", "a lot"},
    {"definately", "definitely"},
    {"wierd", "weird"},
    {"recieve", "receive"},
    {"untill", "until"},
}};

// Two-word pairs, so fixWords, which matches one word at a time, cannot apply them.
// correctedGrammar replaces them in blank-padded text instead.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kAgreement{{
    {"I has", "I have"},
    {"I is", "I am"},
    {"you was", "you were"},
    {"we was", "we were"},
    {"they was", "they were"},
    {"he have", "he has"},
    {"she have", "she has"},
    {"it have", "it has"},
}};

// Chat shorthand, expanded only by formalText.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kSlang{{
    {"u", "you"},
    {"ur", "your"},
    {"r", "are"},
    {"gonna", "going to"},
    {"wanna", "want to"},
    {"gotta", "have to"},
    {"ya", "you"},
    {"pls", "please"},
    {"thx", "thanks"},
    {"tho", "though"},
    {"cuz", "because"},
    {"kinda", "kind of"},
}};

bool isQuestionWord(std::string_view word) {
  static constexpr std::array<std::string_view, 17> kWords{
      "what", "how", "why", "where", "when",  "who",   "which", "do",    "does",
      "did",  "are", "is",  "can",   "could", "would", "will",  "should"};
  // Folded to lower case, so "What" and "WHAT" count too. An empty word is in no list.
  std::string folded(word);
  std::ranges::transform(folded, folded.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::ranges::find(kWords, folded) != kWords.end();
}

// Capitalises the first letter of the text, of each line and of each sentence after ". ", "! "
// or "? ". A mark inside a word ("judge.me", "3.5", "wait...what") ends no sentence: only one
// followed by a blank does.
std::string capitaliseSentences(std::string text) {
  // E.g. "hi. ok!yes" becomes "Hi. Ok!yes": the '!' without a blank after it ends no sentence.
  bool start = true;
  bool afterMark = false;  // just after '.', '!' or '?', waiting for a blank
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' || c == '!' || c == '?') {
      afterMark = true;
      continue;
    }
    if (c == ' ' || c == '\n') {
      // A newline starts a new sentence even without a mark before it.
      if (afterMark || c == '\n') start = true;
      afterMark = false;
      continue;
    }
    afterMark = false;
    if (start && isAlpha(c)) {
      text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      start = false;
    } else if (c != '"' && c != '\'') {
      start = false;
    }
  }
  return text;
}

// Ends the text with a full stop, or a question mark when it opens as a question, unless it ends
// in punctuation or something that is not a letter or digit (an emoji, a smiley).
std::string withFinalPunctuation(std::string text) {
  if (text.empty()) return text;
  const unsigned char last = static_cast<unsigned char>(text.back());
  // E.g. "ok!" or a text ending in a smiley stays as it is.
  if (!std::isalnum(last)) return text;
  std::size_t end = 0;
  while (end < text.size() && isAlpha(text[end])) ++end;
  text += isQuestionWord(std::string_view(text).substr(0, end)) ? "?" : ".";
  return text;
}

// Tabs become blanks, doubled blanks fold, blanks before , . ! ? go, and the ends are trimmed. An
// all-blank text gives "".
std::string tidySpacing(std::string text) {
  std::ranges::replace(text, '\t', ' ');
  text = replaceAll(std::move(text), "  ", " ");
  for (std::string_view mark : {" ,", " .", " !", " ?"}) {
    text = replaceAll(std::move(text), mark, mark.substr(1));
  }
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Capitalises the first letter: a text that opens with an empty greeting starts mid-sentence.
std::string opened(std::string text) {
  // Only the first letter found is raised, even after a leading digit or sign.
  for (char& c : text) {
    if (isAlpha(c)) {
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      break;
    }
  }
  return text;
}

// A sentence's worth of material, for the openers: her name (or nothing) and a topic (or
// nothing). Every text below reads as a sentence for any noun phrase in `topic` ("hiking",
// "dogs", "the beach", "New Zealand"): no verb agrees with it and no quotes set it apart, since
// the keyboard strips quote characters from what it writes.
struct Slots {
  std::string name;      // "Anna" or ""
  std::string topic;     // "hiking" or ""
  std::string comma;     // ", Anna" or ""
  std::string greeting;  // "Anna, " or ""
};

Slots slotsOf(const OfflinePrompt& prompt) {
  // comma and greeting stay empty without a name, so "Hi" + comma + "!" reads "Hi, Anna!" or
  // "Hi!".
  Slots slots;
  slots.name = prompt.herName;
  slots.topic = prompt.detail;
  if (!slots.name.empty()) {
    slots.comma = ", " + slots.name;
    slots.greeting = slots.name + ", ";
  }
  return slots;
}

std::vector<std::string> poems(const Slots& s) {
  // Each missing slot has a fallback, so every poem reads whole with neither name nor topic.
  const std::string who = s.name.empty() ? "You" : s.name;
  const std::string about = s.topic.empty() ? "you" : s.topic;
  const std::string into = s.topic.empty() ? "a good laugh" : s.topic;
  return {
      who +
          ", I read your profile twice, then once more,\n"
          "there's something about " +
          about +
          " I can't ignore.\n"
          "So here is a poem, sincere and brief:\n"
          "say hi back, and give my poor heart some relief.",
      "Roses are red, violets are blue,\n" +
          (s.name.empty() ? std::string("yours is a smile") : s.name + " is a name") +
          " I'd like to get used to.\n"
          "If you're into " +
          into +
          ", then count me in too,\n"
          "so here is my question: a date, me and you?",
      // Her name sits inside the first line, never at its end: the rhyme is the lines' own.
      "There once was a girl" +
          (s.name.empty() ? std::string(" I just had to name") : ", " + s.name + " by name") +
          ",\nwhose profile put others to shame.\n"
          "With " +
          into +
          " on her mind\nand a smile that looks kind,\n"
          "I'm hoping she's up for a game.",
  };
}

std::vector<std::string> compliments(const Slots& s) {
  // Without a topic the texts praise her profile; the topic versions put the detail where the
  // profile would be.
  if (s.topic.empty()) {
    return {
        opened(s.greeting +
               "your profile is the first one today that made me stop scrolling, and I say "
               "that as a very picky judge."),
        "Hi" + s.comma +
            "! I have to say, your profile caught my eye: it says you're fun to talk to.",
        "I was going to play it cool" + s.comma +
            ", but your profile? Best thing I've read on here all week.",
    };
  }
  return {
      opened(s.greeting + "I noticed " + s.topic +
             " in your profile, and you clearly have excellent taste. I say that as a very picky "
             "judge."),
      "Hi" + s.comma + "! I have to say, " + s.topic +
          " caught my eye: it's the kind of detail that says you're fun to talk to.",
      "I was going to play it cool" + s.comma + ", but " + s.topic +
          "? Best thing I've read on here all week.",
  };
}

std::vector<std::string> jokes(const Slots& s) {
  // The second and third texts use "your profile" when there is no topic. Openers get these texts
  // too.
  const std::string topic = s.topic.empty() ? "your profile" : s.topic;
  return {
      opened(s.greeting +
             (s.topic.empty() ? "I saw your profile" : "I saw you mention " + s.topic) +
             " and had to say hi. Fair warning: I'm competitive, and I've never lost an argument "
             "to someone I wanted to impress. Yet."),
      "Quick question" + s.comma + ": when it comes to " + topic +
          ", is there room for a plus-one, or do I have to earn that?",
      "My therapist told me to open with something honest, so: " + topic + " got me" + s.comma +
          ". Also, I don't have a therapist.",
  };
}

std::vector<std::string> questions(const Slots& s) {
  if (s.topic.empty()) {
    return {
        opened(
            s.greeting +
            "what's the best story you've never told on here? I have a feeling it's a good one."),
        "Okay" + s.comma + ", important question: what does a perfect Saturday look like for you?",
        "If you could be anywhere right now" + s.comma +
            ", where would it be, and who gets the window seat?",
    };
  }
  return {
      opened(s.greeting + "what's the story behind " + s.topic +
             "? I have a feeling it's a good one."),
      "Okay" + s.comma + ", important question: what's the best thing about " + s.topic +
          ", and can I join next time?",
      "If you had a free Saturday and " + s.topic + " was off the table, what would you do" +
          s.comma + "?",
  };
}

std::vector<std::string> games(const Slots& s) {
  const std::string loved = s.topic.empty() ? "a rainy Sunday" : s.topic;
  return {
      opened(s.greeting +
             "let's play a game: I guess one thing about you from your profile, you guess one "
             "about me. Loser buys the coffee?"),
      "Two truths and a lie" + s.comma + ": I love " + loved +
          ", I can cook a mean pasta, and I've never sent a cheesy opener. Which one's the lie?",
      "Riddle for you" + s.comma +
          ": I'm in your inbox, I'm a little nervous, and I'm hoping for a reply. "
          "What am I? This message.",
  };
}

// What her last question asks, from its first word; none when her message asks nothing (no "?"
// closes it, emoji and spaces after the mark aside).
enum class Asked { nothing, where, what, how, when, why, who, yesOrNo, other };

Asked askedIn(std::string_view message) {
  auto mark = message.rfind('?');
  if (mark == std::string_view::npos) return Asked::nothing;
  for (const char c : message.substr(mark + 1)) {
    if (isAlpha(c) || std::isdigit(static_cast<unsigned char>(c)) != 0) return Asked::nothing;
  }
  while (mark > 0 && (message[mark - 1] == '?' || message[mark - 1] == '!')) --mark;  // "?!", "??"
  // The question's sentence: from the last ".", "!" or "?" before it, or the message's start.
  const auto stop = message.substr(0, mark).find_last_of(".!?\n");
  // Continuing the example, the sentence is " Where did you go".
  const auto from = stop == std::string_view::npos ? 0 : stop + 1;
  const auto sentence = message.substr(from, mark - from);
  std::size_t at = 0;
  while (at < sentence.size() && !isAlpha(sentence[at])) ++at;
  std::string word;
  while (at < sentence.size() && isAlpha(sentence[at])) {
    word += static_cast<char>(std::tolower(static_cast<unsigned char>(sentence[at++])));
  }
  static constexpr std::array<std::pair<std::string_view, Asked>, 29> kFirstWords{{
      {"where", Asked::where},   {"what", Asked::what},     {"which", Asked::what},
      {"how", Asked::how},       {"when", Asked::when},     {"why", Asked::why},
      {"who", Asked::who},       {"do", Asked::yesOrNo},    {"does", Asked::yesOrNo},
      {"did", Asked::yesOrNo},   {"are", Asked::yesOrNo},   {"is", Asked::yesOrNo},
      {"was", Asked::yesOrNo},   {"were", Asked::yesOrNo},  {"have", Asked::yesOrNo},
      {"has", Asked::yesOrNo},   {"can", Asked::yesOrNo},   {"could", Asked::yesOrNo},
      {"would", Asked::yesOrNo}, {"will", Asked::yesOrNo},  {"should", Asked::yesOrNo},
      {"want", Asked::yesOrNo},  {"wanna", Asked::yesOrNo}, {"ever", Asked::yesOrNo},
      {"shall", Asked::yesOrNo}, {"may", Asked::yesOrNo},   {"any", Asked::yesOrNo},
      {"you", Asked::yesOrNo},   {"u", Asked::yesOrNo},
  }};
  const auto found =
      std::ranges::find(kFirstWords, word, &std::pair<std::string_view, Asked>::first);
  // A first word not in the table, like "tell" in "Tell me, really?", gives other.
  return found == kFirstWords.end() ? Asked::other : found->second;
}

// Answers to a question of each kind: generic enough to fit most questions of that kind, and
// ending with a question back or an invitation, as a reply in a chat does.
std::vector<std::string> answers(Asked asked) {
  switch (asked) {
    case Asked::where:
      return {
          "Last time it was a little place two hours out of town, and I'm still thinking "
          "about the view. Where's your favourite spot?",
          "Somewhere with no signal and a great view, which is my excuse for replying late. "
          "Where would you go if you could pick anywhere?",
          "Not far from here, but it felt like another world. I'd tell you more, but it's a "
          "better story in person."};
    case Asked::how:
      return {"Pretty good, and better now that you asked. How's your week going?",
              "Slowly, then all at once, like most good things. How about you?",
              "Better than expected, thanks for asking. Now tell me about yours."};
    case Asked::when:
      return {
          "Not long ago, and I'm already counting the days until the next time. When are "
          "you free?",
          "Last month, and it went by far too fast. Your turn: when was your last adventure?",
          "Sooner than you'd think. I'm free this weekend, if that's a hint."};
    case Asked::why:
      return {"Honestly? It just makes me happy. Why do you ask, are you in?",
              "Good question. Partly curiosity, partly to have a story for someone like you.",
              "Long story, and a better one over coffee. Are you free this week?"};
    case Asked::who:
      return {"Just me and a couple of friends, but there's always room for one more.",
              "Me, myself and a very questionable playlist. Want to join next time?",
              "A few old friends. You'd like them, they're almost as fun as me."};
    case Asked::yesOrNo:
      return {"Honest answer? Yes, and I'd rather tell you the rest over a drink.",
              "Yes, absolutely. Although now I'm curious why you ask.",
              "Maybe! Convince me, and the answer might be yes."};
    case Asked::what:
    // what, other and nothing share the general answers; replies never asks for nothing.
    case Asked::other:
    case Asked::nothing:
      break;
  }
  return {"Good question! I'll give you the short answer now and the long one over a drink.",
          "Honestly? It changes every week. Ask me again in person and I'll give you the full "
          "story.",
          "Ha, I was hoping you'd ask. You first, though: I have a feeling your answer is "
          "better."};
}

std::vector<std::string> replies(const OfflinePrompt& prompt) {
  // No last message gives no texts, so the prompt's examples are used.
  if (prompt.herLastMessage.empty()) return {};
  // A question gets an answer; anything else a reaction to what she said.
  if (const Asked asked = askedIn(prompt.herLastMessage); asked != Asked::nothing) {
    return answers(asked);
  }
  const auto& topic = prompt.detail;
  if (topic.empty()) {
    return {"Ha, you can't just say that and expect me to stay calm. Tell me more.",
            "Okay, that made me smile. You're officially the best part of my day.",
            "Now I need the whole story, ideally over coffee."};
  }
  return {"Ha, " + topic + "? You can't just say that and expect me to stay calm. Tell me more.",
          "Okay, you had me at " + topic + ". You're officially the best part of my day.",
          opened(topic + "? Now I need the whole story, ideally over coffee.")};
}

std::vector<std::string> improvements(const OfflinePrompt& prompt) {
  const auto& text = prompt.material;
  if (text.empty()) return {};
  // A grammar check gives one text, the corrected words; serious gives the formal rewrite plus two
  // longer ones; humor and none give the corrected text with three playful endings.
  switch (prompt.improvement) {
    case OfflineImprovement::grammar:
      return {correctedGrammar(text)};
    case OfflineImprovement::serious: {
      const auto formal = formalText(text);
      return {formal, formal + " I'd genuinely like to hear what you think.",
              formal + " I mean that sincerely."};
    }
    case OfflineImprovement::humor:
    case OfflineImprovement::none: {
      const auto corrected = correctedGrammar(text);
      return {corrected + " 😄", corrected + " (I promise I'm funnier in person.)",
              corrected + " No pressure, but my mum already likes you."};
    }
  }
  // Reached only for an improvement value outside the enum's listed ones.
  return {};
}

// A sentence in the tone the user picked, added to each text (a different one to each of the
// three offered): the tone is part of what was asked, and a sample that ignores it reads as if
// the choice did nothing. None for no tone.
std::string_view toneSentence(OfflineTone tone, std::size_t index) {
  // Rows follow OfflineTone after none: flirty, funny, sincere, bold, casual. That order is why
  // row tone - 1 is taken.
  static constexpr std::array<std::array<std::string_view, 3>, 5> kSentences{{
      {"Fair warning: I'm already a little charmed.",
       "Just saying, you'd look great across a candlelit table from me.",
       "And yes, I'm smiling while I type this."},
      {"Plot twist: I rehearsed this in the mirror.",
       "My dog approved this message, for the record.",
       "I also accept bribes in the form of snacks."},
      {"I mean that, honestly.", "No games here: I'd really like to get to know you.",
       "Genuinely, I'm curious about you."},
      {"I'll be direct: I want to take you out.", "Let's skip the small talk: drinks on Friday?",
       "Your move, though I already know my answer."},
      {"No pressure, just thought I'd say hi.", "Anyway, hope your week's going well.",
       "Either way, happy to chat whenever."},
  }};
  if (tone == OfflineTone::none) return {};
  const auto& sentences = kSentences[static_cast<std::size_t>(tone) - 1];
  // Each row has three sentences, so a fourth text reuses the first: funny with index 4 gives "My
  // dog approved this message, for the record.".
  return sentences[index % sentences.size()];
}

std::vector<std::string> untonedTexts(const OfflinePrompt& prompt) {
  // improve and reply check their own fields, her name is not needed for them.
  const bool hasMaterial = !prompt.herName.empty() || !prompt.material.empty();
  switch (prompt.kind) {
    case OfflineKind::improve:
      return improvements(prompt);
    case OfflineKind::reply:
      return replies(prompt);
    case OfflineKind::unknown:
      return {};
    default:
      break;
  }
  // A generated kind with neither her name nor material gives no texts, so the prompt's examples
  // are used.
  if (!hasMaterial) return {};
  const auto slots = slotsOf(prompt);
  switch (prompt.kind) {
    case OfflineKind::poem:
      return poems(slots);
    case OfflineKind::compliment:
      return compliments(slots);
    case OfflineKind::joke:
    case OfflineKind::opener:
      return jokes(slots);
    case OfflineKind::question:
      return questions(slots);
    case OfflineKind::game:
      return games(slots);
    default:
      return {};
  }
}

// "me" opening a sentence as its subject ("me like dogs", "Me want pizza") becomes "I": only
// before a verb, so "me and Anna went" or "me too" stay as typed.
std::string subjectPronounsFixed(std::string text) {
  static constexpr std::array<std::string_view, 16> kVerbs{
      "like", "love", "want", "need", "think", "have", "hate", "know",
      "am",   "was",  "go",   "went", "got",   "can",  "will", "wanna"};
  // start is true at the beginning and after '.', '!' or '?' followed by a blank, a newline or the
  // end. Blanks and newlines leave it unchanged.
  bool start = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\n') continue;
    if (start && (text.compare(i, 3, "me ") == 0 || text.compare(i, 3, "Me ") == 0)) {
      std::size_t end = i + 3;
      while (end < text.size() && isAlpha(text[end])) ++end;
      std::string verb = text.substr(i + 3, end - i - 3);
      std::ranges::transform(verb, verb.begin(), [](unsigned char v) { return std::tolower(v); });
      if (std::ranges::find(kVerbs, verb) != kVerbs.end()) {
        text[i] = 'I';
        text.erase(i + 1, 1);
      }
    }
    // c is the character from before any edit, so a replaced "me" ends the start state as its 'm'.
    start = (c == '.' || c == '!' || c == '?') &&
            (i + 1 == text.size() || text[i + 1] == ' ' || text[i + 1] == '\n');
  }
  return text;
}

}  // namespace

std::string correctedGrammar(std::string_view text) {
  // Padded with blanks so that the pairs match whole words only.
  const auto padded = [](std::string_view words) {
    std::string out(1, ' ');
    out.append(words).push_back(' ');
    return out;
  };
  auto out = padded(subjectPronounsFixed(tidySpacing(fixWords(text, kSlips))));
  for (const auto& [slip, fix] : kAgreement)
    out = replaceAll(std::move(out), padded(slip), padded(fix));
  return withFinalPunctuation(capitaliseSentences(tidySpacing(std::move(out))));
}

std::string formalText(std::string_view text) {
  // E.g. "u r gonna love it lol!!" becomes "you are going to love it lol!!".
  std::string out = fixWords(text, kSlang);
  // Each laugh is removed with one blank beside it; then "!!" folds and every '!' becomes '.'. The
  // example ends "You are going to love it." after correctedGrammar.
  for (std::string_view laugh : {" lol", " haha", " lmao", "lol ", "haha ", "lmao "}) {
    out = replaceAll(std::move(out), laugh, "");
  }
  out = replaceAll(std::move(out), "!!", "!");
  std::ranges::replace(out, '!', '.');
  return correctedGrammar(out);
}

std::vector<std::string> inTone(std::vector<std::string> texts, const OfflinePrompt& prompt) {
  // A grammar check gives back the user's own words, corrected and nothing more.
  if (prompt.kind == OfflineKind::improve && prompt.improvement == OfflineImprovement::grammar) {
    // This also keeps the single corrected text from getting a tone sentence.
    return texts;
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const auto sentence = toneSentence(prompt.tone, i);
    // Empty texts stay empty rather than becoming a lone tone sentence.
    if (sentence.empty() || texts[i].empty()) continue;
    // A poem keeps its rhymes: the tone's sentence follows as a postscript line.
    texts[i] += prompt.kind == OfflineKind::poem ? "\nP.S. " : " ";
    texts[i] += sentence;
  }
  return texts;
}

std::vector<std::string> offlineTexts(const OfflinePrompt& prompt) {
  // Its result is also the pool offlineReplyTexts draws from first; when it is empty, the prompt's
  // examples are used instead.
  return inTone(untonedTexts(prompt), prompt);
}

}  // namespace lumeno::proxy
