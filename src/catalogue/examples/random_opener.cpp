/*
 * Supplies the sample messages for the random-opener kind: general one-line greetings, most not
 * tied to anything in the match's profile.
 */
#include "catalogue/example_lists.h"

namespace lumeno::catalogue {

// Returns a new vector on each call; global_data.cpp stores it under randomOpener.
std::vector<std::string> randomOpenerExamples() {
  // Each entry is a single literal, so one quoted line is one message, and ratings such as 3/10
  // and 6/10 are plain text. Keep a comma after every line when adding entries: a missing comma
  // still compiles but silently merges two neighbours into one string.
  return {
      "Hmm, 3/10 as a Tinder message. Do you want to try again?",
      "Pretending to do work, but really on Tinder",
      "Hi! I'm told I should say something clever here, so: something clever.",
      "I think we should skip to the part where we argue about the best pizza place.",
      "You have been selected for a free conversation with me. No refunds.",
      "Hey, fellow human. How's your day going so far?",
      "I promise I'm more interesting than my photos suggest.",
      "This is my first message today, so consider yourself a trendsetter.",
      "Let's make a deal: you reply to this, and I'll tell you my most embarrassing story.",
      "I saw you like coffee. I like coffee. We're basically soulmates already.",
      "I've got a good feeling about this match. Don't ask me why, it's just vibes.",
      "Quick, tell me something about you that isn't in your profile.",
      "Hello from the other side of the swipe.",
      "Warning: I'm very good at making bad puns. Proceed with caution.",
      "I'm rating openers today. Mine is a solid 6/10. Can you do better?",
      "Just checking in to see if you're as fun as your photos look.",
      "Confession: I practiced this message three times before sending it.",
      "I'm bored of 'hey'. So instead: greetings, excellent stranger.",
      "Is it too early to ask what your favorite dinosaur is?",
      "Plot twist: I'm actually funny. Give me a chance to prove it.",
      "I was going to wait for you to message first, but patience isn't my thing.",
      "So, what brings you to this corner of the internet?",
  };
}

}  // namespace lumeno::catalogue
