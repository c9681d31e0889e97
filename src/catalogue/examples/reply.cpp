/*
 * Supplies the sample messages for the reply kind: answers written as if responding to something
 * the match already said, rather than first messages.
 */
#include "catalogue/example_lists.h"

namespace lumeno::catalogue {

// Returns a new vector on each call; global_data.cpp maps it to the reply kind, the same kind the
// Reply feature's root page carries.
std::vector<std::string> replyExamples() {
  // Every entry is one literal. A forgotten comma between two lines would still compile and would
  // join them into one longer reply, e.g. the first two becoming a single string that ends in
  // "number?".
  return {
      "Does this mean we're boyfriend and girlfriend now?",
      "Tinder is a luck and numbers game, so am I lucky enough to get your number?",
      "Okay, you win this round. But I'm buying the drinks next time to make up for it.",
      "Ha! I knew you had good taste. Now I need to know your favorite taco place.",
      "That's either the best or worst idea I've ever heard. I'm in.",
      "Wait, you like horror movies too? We should watch one and pretend we're not scared.",
      "I'll take that as a compliment, even if you didn't mean it as one.",
      "Sounds like you need a break. Coffee on Saturday?",
      "You had me at 'I make my own pasta'.",
      "I can neither confirm nor deny that I sing in the shower.",
      "So what you're saying is I should plan the date? Challenge accepted.",
      "Honestly, that's the most relatable thing I've read all day.",
      "Now I'm curious. Tell me the whole story over a drink?",
      "Deal. But if I win, you're choosing the restaurant.",
      "I'm starting to think you're too cool for me. Let's test that theory in person.",
      "Good point. I'll bring snacks, you bring the playlist.",
      "That explains why your dog looks so happy in every photo.",
      "Respect. Not many people admit that on the first day.",
      "I'm not sure I'm ready for that level of competition, but let's do it.",
      "Careful, you keep being this funny and I'll have to ask you out.",
      "Okay, Friday it is. Should I be worried that you already have a plan?",
      "You just earned yourself a second question: sweet or salty?",
  };
}

}  // namespace lumeno::catalogue
