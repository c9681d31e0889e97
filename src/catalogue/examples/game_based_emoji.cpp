/*
 * Supplies the sample messages for the emoji-bio game: each string greets a match by name and
 * gives a row of emoji meant to be read as that person's bio.
 */
#include "catalogue/example_lists.h"

namespace lumeno::catalogue {

// Builds a new vector on every call from the literal list; global_data.cpp calls it once per
// catalogue to fill the gameBasedEmoji entry.
std::vector<std::string> gameBasedEmojiExamples() {
  return {
      "Hey, Julia! Ever thought how your bio would look in emojis? 🍕🎓🌠🦄💤🌼📷",
      "Hello Claire, have you ever imagined your bio in emojis? "
      "🥐☕🎤🛤️⛸️🦉🏝️",
      "Hi Sophie! Want to see your bio in emoji language? 🐶🏃‍♀️☕📚🌊🍣",
      "Hey Mia, I translated your bio into emojis. Can you decode it? ✈️🗺️🍷🎨😂",
      "Hello Emma! Ever wondered what your profile says in emojis? 🧘‍♀️🥑🌅🎧🐈",
      "Hey Olivia, your bio in pure emoji: 🎸🍔🏕️🔥🌙 Right?",
      "Hi Hannah! Did you know your bio looks like this in emojis? 🏀🍕🎬🐕❤️",
      "Hey Ava, guess what this is? It's your bio, emoji edition: 🌍📸🍜🏄‍♀️😴",
      "Hello Grace! Have you ever seen your bio in emojis? 🎹☕🌧️📖🧁",
      "Hi Lily, your bio in emoji form would be: 🌸🐴🍓🎤✨ Am I close?",
      "Hey Zoe! Can you decode your own bio? 🏔️🚲🍺🎮🐾",
      "Hi Chloe, ever imagined how your bio reads in emojis? 👩‍🍳🍝🇮🇹💃🌹",
      "Hey Nora, I turned your bio into emojis, tell me if I nailed it: 📚🎻🍵🦊🌲",
      "Hello Ella! This is your bio in emoji language: 🏖️🍹🕶️🐬🌞",
      "Hey Ruby, did you know your bio in emojis looks like this? 🎭🍿🎟️💄🌃",
      "Hi Isla, quick test: can you recognise your bio? 🐎🌾🥧🌻🏡",
      "Hey Leah, ever thought of your bio as emojis? 💻☕🐛🚀🌌",
      "Hello Amelia! Your bio, emoji style: 🧗‍♀️🥾⛺🔥🌠",
      "Hey Jess, if your bio were emojis it would be: 🐶🐶🐶🍕❤️ Too accurate?",
      "Hi Maya! Ever considered your bio in emojis? 🌮🎶💃🌴🍹",
      "Hey Sarah, I decoded your bio into emojis: 🏋️‍♀️🥗🐕‍🦺🛶🌅 Did I "
      "get "
      "it?",
      "Hello Luna, here's your bio without a single word: 🌙🔮🐈‍⬛📚🕯️",
  };
}

}  // namespace lumeno::catalogue
