/*
 * Tests the instruction text instructionTemplate writes for each conversation opener kind,
 * together with the random draws it makes. A ScriptedRandom replays the given draws and records
 * the range of each request, so every case fixes the text, the exact order of ranges asked for,
 * and that no scripted draw is left over. The %@ marker stays in the expected text, where the
 * prompt builder later puts the language clause.
 */
#include "prompt/instruction_template.h"

#include <gtest/gtest.h>

#include "fakes/scripted_random.h"
#include "prompt/persona.h"

namespace lumeno::prompt {
namespace {

using enum catalogue::ConversationOpenerType;

const std::string kGame2 = "Craft a very brief (2 sentences) text. ";
const std::string kReplyHead =
    "This is a dialog between a girl and a guy, what comes after 'guy:' is what I sent to her, "
    "'girl:' is followed with what she sent to me (this is to let you know which message belong "
    "to who). Come up with a brief, very funny, very informal and casual reply for me (guy) to "
    "keep the chat flowing (to send the next message to this girl). The response should be devoid "
    "of greetings. Your final contribution should be a clear, very brief (";
const std::string kReplyBody =
    " sentences), concise message without any preamble, quotes, or a 'guy:' prefixes %@. But "
    "this must be a message that guy would send to this girl. It must be a reply to her last "
    "message";
const std::string kJokeTail =
    "Keep in mind that your response will be sent directly to the girl, so exclude any "
    "meta-commentary. Forbidden jokes: 'are you a magician', 'is your name google'. ";

// Builds the comedian sentence that a persona draw adds, for the name at index in kComedians.
std::string persona(std::size_t index) {
  return " Pretend that you are " + std::string(kComedians[index]) +
         " but don't mention anything related to him. ";
}

TEST(InstructionTemplateTest, EveryKindWithItsDraws) {
  struct Case {
    catalogue::ConversationOpenerType kind;
    std::initializer_list<std::uint64_t> draws;
    std::vector<std::uint64_t> ranges;
    std::string text;
  };
  // For most kinds a draw from range 2 sets the sentence count as draw plus one (0 gives 1, 1
  // gives 2). Reply draws from 3, and here 1 gives one sentence and 2 gives two. makePoem draws
  // from 5, with 3 giving 4 lines and 4 giving 6. Joke and reply then draw from 10 for the
  // persona: 7, 5 or 9 add only ". ", which meets joke's own full stop as "%@.. ", while 2 or 0
  // lead to a second draw from 10 that picks the comedian's index. Improve and bio draw nothing,
  // and bio's text is empty.
  const Case cases[] = {
      {compliment,
       {1},
       {2},
       "Craft a very brief (2 sentences), playful, captivating, and incredibly funny compliment "
       "%@ that's unique and not a common line heard everywhere. This should serve as a "
       "conversation starter on dating apps like Tinder or Bumble."},
      {joke,
       {0, 7},
       {2, 10},
       "Craft a short (1 sentences) very informal conversation opener joke %@.. " + kJokeTail},
      {joke,
       {1, 2, 6},
       {2, 10, 10},
       "Craft a short (2 sentences) very informal conversation opener joke %@." + persona(6) +
           kJokeTail},
      {askHerSomething,
       {0},
       {2},
       "Formulate a brief (1 sentences), engaging question to initiate a conversation with a "
       "woman %@ on a dating app like Tinder or Bumble."},
      {gameBased, {1}, {2}, kGame2},
      {gameBasedNames, {1}, {2}, kGame2},
      {gameBasedTruthAndLie, {1}, {2}, kGame2},
      {gameBasedEmoji, {1}, {2}, kGame2},
      {gameBasedConfession, {1}, {2}, kGame2},
      {gameBasedRiddle, {0}, {2}, "Craft a very brief (1 sentences) text. "},
      {randomOpener,
       {1},
       {2},
       "Craft a very brief (2 sentences) conversation opener %@ (keep in mind that your response "
       "will be sent directly to the girl, so exclude any meta-commentary). Forbidden starters: "
       "'are you a magician...', 'is your name google...'. "},
      {makePoem,
       {3},
       {5},
       "Compose a short poem %@ (4 lines, well-rhymed) that I could use as a conversation "
       "starter. If girl's name is given, incorporate it. "},
      {makePoem,
       {4},
       {5},
       "Compose a short poem %@ (6 lines, well-rhymed) that I could use as a conversation "
       "starter. If girl's name is given, incorporate it. "},
      {improve,
       {},
       {},
       "Improve the given conversation opener or reply while maintaining the same structure %@. "
       "The final output should be a brief, concise, informal, and standalone text."},
      {reply, {1, 5}, {3, 10}, kReplyHead + "1" + kReplyBody + ". "},
      {reply, {2, 0, 9}, {3, 10, 10}, kReplyHead + "2" + kReplyBody + persona(9)},
      {bio, {}, {}, ""},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh ScriptedRandom, so leftover or extra draws are caught for that case
    // alone.
    fakes::ScriptedRandom random(c.draws);
    EXPECT_EQ(instructionTemplate(c.kind, random), c.text) << name(c.kind);
    EXPECT_EQ(random.ranges(), c.ranges) << name(c.kind);
    // remaining() of 0 means every scripted draw was used, so a kind that draws fewer times than
    // expected fails here.
    EXPECT_EQ(random.remaining(), 0u) << name(c.kind);
  }
}

}  // namespace
}  // namespace lumeno::prompt
