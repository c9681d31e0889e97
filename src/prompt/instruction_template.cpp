/*
 * Assembles the instruction text for each opener kind from a fixed table of shapes. The kind's
 * ordinal picks its Template, and instructionTemplate joins its head, a count drawn from the
 * shape's list, its middle, an optional persona part and its tail. The count is drawn before the
 * persona, so one seed always gives the same text. The result still holds the placeholder, which
 * the prompt builder later fills with the language clause.
 */
#include "prompt/instruction_template.h"

#include <array>
#include <span>

#include "prompt/persona.h"

namespace lumeno::prompt {

namespace {

// head + N + middle + persona + tail, where N is drawn from `counts` (none: no N) and the
// persona part is drawn only when `withPersona`. Repeated counts weight the draw.
struct Template {
  std::string_view head;
  // Empty means the shape has no number and nothing is drawn for it. Each entry is equally likely,
  // so a repeated value is more likely to be drawn.
  std::span<const int> counts;
  std::string_view middle;
  // When true, personaPart is appended after middle, which takes one or two more draws.
  bool withPersona;
  std::string_view tail;
};

constexpr std::array kOneOrTwo = {1, 2};
// Four of five draws give 4 lines, and one gives 6.
constexpr std::array kPoemLines = {4, 4, 4, 4, 6};
// Two of three draws give one sentence, and one gives two.
constexpr std::array kReplySentences = {1, 1, 2};

// Ends with an open parenthesis, which the drawn count and the middle's " sentences)" close, as in
// "... very brief (1 sentences), concise ...".
constexpr std::string_view kReplyHead =
    "This is a dialog between a girl and a guy, what comes after 'guy:' is what I sent to her, "
    "'girl:' is followed with what she sent to me (this is to let you know which message belong "
    "to who). Come up with a brief, very funny, very informal and casual reply for me (guy) to "
    "keep the chat flowing (to send the next message to this girl). The response should be devoid "
    "of greetings. Your final contribution should be a clear, very brief (";

// Shared by all six game kinds. It has no placeholder, so no language clause is ever inserted into
// it.
constexpr Template kGame = {"Craft a very brief (", kOneOrTwo, " sentences) text. ", false, ""};

// Indexed by the kind's ordinal.
constexpr std::array<Template, catalogue::kConversationOpenerTypeCount> kTemplates = {{
    // compliment
    {"Craft a very brief (", kOneOrTwo,
     " sentences), playful, captivating, and incredibly funny compliment %@ that's unique and "
     "not a common line heard everywhere. This should serve as a conversation starter on dating "
     "apps like Tinder or Bumble.",
     false, ""},
    // joke
    {"Craft a short (", kOneOrTwo, " sentences) very informal conversation opener joke %@.", true,
     "Keep in mind that your response will be sent directly to the girl, so exclude any "
     "meta-commentary. Forbidden jokes: 'are you a magician', 'is your name google'. "},
    // askHerSomething
    {"Formulate a brief (", kOneOrTwo,
     " sentences), engaging question to initiate a conversation with a woman %@ on a dating app "
     "like Tinder or Bumble.",
     false, ""},
    kGame,  // gameBased
    kGame,  // gameBasedNames
    kGame,  // gameBasedTruthAndLie
    kGame,  // gameBasedEmoji
    kGame,  // gameBasedConfession
    kGame,  // gameBasedRiddle
    // randomOpener
    {"Craft a very brief (", kOneOrTwo,
     " sentences) conversation opener %@ (keep in mind that your response will be sent directly "
     "to the girl, so exclude any meta-commentary). Forbidden starters: 'are you a magician...', "
     "'is your name google...'. ",
     false, ""},
    // makePoem
    {"Compose a short poem %@ (", kPoemLines,
     " lines, well-rhymed) that I could use as a conversation starter. If girl's name is given, "
     "incorporate it. ",
     false, ""},
    // improve
    {"Improve the given conversation opener or reply while maintaining the same structure %@. The "
     "final output should be a brief, concise, informal, and standalone text.",
     {},
     "",
     false,
     ""},
    // reply
    {kReplyHead, kReplySentences,
     " sentences), concise message without any preamble, quotes, or a 'guy:' prefixes %@. But "
     "this must be a message that guy would send to this girl. It must be a reply to her last "
     "message",
     true, ""},
    // bio
    {"", {}, "", false, ""},
}};

}  // namespace

std::string instructionTemplate(catalogue::ConversationOpenerType kind, platform::Random& random) {
  // Relies on the table having one entry per kind in ordinal order. For bio every part is empty,
  // so the result is "" and nothing is drawn.
  const auto& shape = kTemplates[catalogue::ordinal(kind)];
  std::string text(shape.head);
  if (!shape.counts.empty()) {
    // For reply, counts is {1, 1, 2}: a draw of 0 or 1 gives "1", and a draw of 2 gives "2".
    text += std::to_string(shape.counts[random.uniform(shape.counts.size())]);
  }
  text += shape.middle;
  if (shape.withPersona) text += personaPart(random);
  text += shape.tail;
  return text;
}

}  // namespace lumeno::prompt
