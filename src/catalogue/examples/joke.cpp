/*
 * Supplies the sample messages for the joke kind: short openers built around a pun, a playful
 * question or self-mocking humor.
 */
#include "catalogue/example_lists.h"

namespace lumeno::catalogue {

// Takes no input and returns the same content in a new vector each time; global_data.cpp maps it
// to the joke kind.
std::vector<std::string> jokeExamples() {
  // Each quoted run up to a trailing comma is one element, so the list holds one message per
  // entry. Entries split over two literals are still one message after compile-time concatenation.
  // A percent sign such as 65% is ordinary text in a std::string; it would only matter if a
  // message were later used as a printf-style format.
  return {
      "Is challenging each other to a Netflix marathon the first date or second?",
      "Biggest fear... Spinach, snakes, or saying 'you too' when the waiter tells you to enjoy "
      "your meal?",
      "I read that 65% of people meet their partner online. The other 35% just haven't swiped on "
      "me yet.",
      "Are you a parking ticket? Because you've got 'fine' written all over you. Sorry, my "
      "pick-up lines are still in beta.",
      "My therapist said I should be more open, so here I am, opening with this.",
      "I'm not a photographer, but I can picture us splitting a pizza and arguing about toppings.",
      "Quick question: pineapple on pizza, yes or no? Choose wisely, my heart depends on it.",
      "I was going to send a clever opener, but my cat walked on the keyboard and deleted it. "
      "Blame him.",
      "Do you believe in love at first swipe, or should I unmatch and swipe again?",
      "I'd tell you a chemistry joke, but I'm still waiting for a reaction.",
      "My mom says I'm a catch. She's legally required to, so I'm looking for a second opinion.",
      "On a scale of one to ten, how free are you this weekend?",
      "I've been told I'm a great cook. By my microwave. It's very supportive.",
      "I'm writing a book on dating apps. Chapter one is you replying to this.",
      "If we were vegetables, you'd be a cute-cumber and I'd be the guy still working on a "
      "better pun.",
      "I just spent twenty minutes on this opener. Please act impressed.",
      "Let's skip the small talk. What's your stance on people who recline their seat on planes?",
      "Be honest: how many times have you been told your dog should have their own profile?",
      "I have a theory that the best relationships start with a terrible pun. Want to test it?",
      "My plant-parent skills are questionable, but I promise I'm better with humans.",
      "Are you a bank loan? Because you have my interest. Okay, that one was terrible, your turn.",
      "I'm on a mission to find the best tacos in town. Applications for a co-pilot are now open.",
      "I only swiped right to see if you'd make the first move. You didn't, so here I am, losing "
      "the game.",
      "Two questions: do you like adventures, and can you help me assemble a bookshelf? Same "
      "thing, really.",
  };
}

}  // namespace lumeno::catalogue
