/*
 * Supplies the sample profile bios as a new vector on each call.
 */
#include "catalogue/example_lists.h"

namespace lumeno::catalogue {

std::vector<std::string> bioExamples() {
  // Unlike the message lists, these rows are written in the first person, as a profile's owner
  // would write them. Apostrophes appear, but no double quotes, so they could go between the
  // quotes of an example block unchanged.
  return {
      "Last time I was someone's type I was donating blood.",
      "I can't promise you the world, but I can promise to buy you tacos every Tuesday.",
      "Dog mom, sunset chaser, professional overthinker.",
      "Looking for someone who will share their fries without being asked.",
      "Short in height, tall in personality.",
      "Will beat you at kart racing and then apologise for it.",
      "Coffee first, adventures second, naps always.",
      "Fluent in sarcasm and bad dance moves.",
      "Swipe right if you can recommend a book I haven't read.",
      "Half of my photos are of my cat. The other half are also of my cat.",
      "I run on iced coffee and spontaneous road trips.",
      "Trying to find someone to argue with about pineapple on pizza.",
      "Yoga in the morning, wine in the evening, balance is key.",
      "My plants are alive, which makes me basically a responsible adult.",
      "Ask me about the time I got lost in Tokyo.",
      "Professional brunch enthusiast, amateur photographer.",
      "Here for good conversation and better playlists.",
      "If you can make me laugh, you're already halfway there.",
      "Hiking, baking and pretending I understand wine.",
      "Looking for a partner in crime for karaoke nights.",
      "I will judge you by your taste in music. Kindly.",
      "Beach girl stuck in a city job.",
  };
}

}  // namespace lumeno::catalogue
