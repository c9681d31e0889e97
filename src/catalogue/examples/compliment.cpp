/*
 * Supplies the built-in compliment examples as a new vector on each call.
 */
#include "catalogue/example_lists.h"

namespace lumeno::catalogue {

std::vector<std::string> complimentExamples() {
  // Many rows pair a compliment with a question or an invitation, so the model sees openers that
  // ask for a reply. The rows contain no double quotes, which keeps exampleBlock's quoting intact.
  // When exampleBlock asks for more rows than the list holds, it returns every row once, in random
  // order.
  return {
      "You're stunning. Are you free Friday?",
      "Hey, we matched! I guess we both have good taste.",
      "Your smile in that second photo should come with a warning label.",
      "I was going to play it cool, but your profile made that impossible.",
      "You look like someone who gives great restaurant recommendations. Am I right?",
      "Your laugh must be amazing, because your photos have me smiling already.",
      "Honestly, your dog is cute, but you're stealing the spotlight.",
      "That hiking photo is incredible. You make sweaty look good.",
      "I swiped right so fast my phone asked if I was okay.",
      "Your taste in books tells me you're smarter than me. I'm fine with that.",
      "You have the kind of smile that makes Mondays bearable.",
      "I'm not saying you're out of my league, but I might need to train harder.",
      "Your profile is the best thing I've read all week, and I read a lot of menus.",
      "You look like you'd win every board game night. Impressive and slightly terrifying.",
      "That red jacket is doing a lot of work, and so is your smile.",
      "Your eyes in that beach photo could make the ocean jealous.",
      "You seem like the kind of person who makes everyone around her laugh. Teach me?",
      "I came for the travel photos, I stayed for your sense of humor.",
      "You have great style. I'll need your advice before our first date.",
      "If confidence were a photo, it would be your third picture.",
      "You're the first profile that made me put my coffee down.",
      "Your bio made me laugh out loud on the bus. People are staring. Thanks.",
      "I'd compliment your smile, but you've surely heard it. So: great taste in sunglasses.",
      "You look like trouble in the best possible way.",
  };
}

}  // namespace lumeno::catalogue
