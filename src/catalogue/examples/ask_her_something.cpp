/*
 * Supplies the built-in ask-her-something example list as a new vector on each call.
 */
#include "catalogue/example_lists.h"

namespace lumeno::catalogue {

std::vector<std::string> askHerSomethingExamples() {
  // The rows are open questions and either/or choices, and each one ends in a question mark.
  // Quotes inside a row are single quotes, because exampleBlock wraps every row in double quotes
  // without escaping. The emphasis asterisks are kept as typed and reach the model as they are.
  return {
      "How are you *really* doing right now?",
      "Cheesy pick-up line, gif war or blind date?",
      "What's the most spontaneous thing you've ever done?",
      "If you could teleport anywhere for dinner tonight, where would we be eating?",
      "What's a song you'd never skip, no matter who's in the car?",
      "Morning person or a 'don't talk to me before coffee' person?",
      "What's the best thing that happened to you this week?",
      "Which would you pick: a cabin in the mountains or a hut on the beach?",
      "What's your go-to karaoke song, and how committed is the performance?",
      "If your life had a theme song, what would it be?",
      "What's one thing on your bucket list you're going to do this year?",
      "Dogs, cats, or a very judgmental houseplant?",
      "What's the weirdest food combination you secretly love?",
      "What was the last thing that made you laugh until you cried?",
      "Sunrise hike or sunset drinks?",
      "If you could master one skill overnight, what would it be?",
      "What's a movie you can quote from start to finish?",
      "Are you a planner or a 'let's see where the night takes us' kind of person?",
      "What's your favorite way to spend a lazy Sunday?",
      "Which fictional character do you think you'd get along with best?",
      "What's the best trip you've ever taken, and would you go back?",
      "Tea, coffee, or something stronger for a first date?",
  };
}

}  // namespace lumeno::catalogue
