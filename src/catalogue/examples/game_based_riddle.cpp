/*
 * Supplies the sample messages for the riddle game: each names the match, quotes a riddle in
 * single quotes and closes with the answer in parentheses after "Answer:".
 */
#include "catalogue/example_lists.h"

namespace lumeno::catalogue {

// Returns a new vector on each call; global_data.cpp reads it once per catalogue into the
// gameBasedRiddle entry.
std::vector<std::string> gameBasedRiddleExamples() {
  // The "(Answer: ...)" tail is part of the same string as the riddle, and nothing here separates
  // the two. Apostrophes are mostly straight, but the artichoke riddle uses a curly one (’), which
  // is a different multi-byte UTF-8 character, so a text search for "doesn't" will not find it.
  // Split entries rely on the trailing space kept in each piece.
  return {
      "I think you'll enjoy this, Alex: 'I'm not alive, but I can grow; I don't have lungs, but "
      "I need air; I don't have a mouth, but water kills me. What am I?' (Answer: Fire).",
      "Try this riddle, Alex: 'What has a heart that doesn’t beat?' (Answer: An Artichoke).",
      "Here's one for you, Sam: 'The more you take, the more you leave behind. What am I?' "
      "(Answer: Footsteps).",
      "I bet you can solve this, Kate: 'What has keys but can't open locks?' (Answer: A piano).",
      "Riddle time, Emma: 'What gets wetter the more it dries?' (Answer: A towel).",
      "Think you can crack this, Mia? 'I have cities, but no houses; forests, but no trees; "
      "water, but no fish. What am I?' (Answer: A map).",
      "I think you'll like this riddle, Chloe: 'What can you catch but not throw?' (Answer: A "
      "cold).",
      "Here's a challenge, Lucy: 'What has hands but can't clap?' (Answer: A clock).",
      "Try this one, Anna: 'I'm light as a feather, yet the strongest person can't hold me for "
      "long. What am I?' (Answer: Breath).",
      "Ready, Zoe? 'What begins with T, ends with T and has T in it?' (Answer: A teapot).",
      "I saw you love wine, Nora, so: 'What has a neck but no head, and wears a cap?' (Answer: "
      "A bottle).",
      "A riddle for a bookworm, Grace: 'I have pages but I'm not a tree, I have a spine but I'm "
      "not a person. What am I?' (Answer: A book).",
      "Since you love photography, Ella: 'What can fill a room but takes up no space?' (Answer: "
      "Light).",
      "Here's one for a foodie, Ava: 'What has to be broken before you can use it?' (Answer: An "
      "egg).",
      "Let's see how quick you are, Lily: 'What has one eye but can't see?' (Answer: A "
      "needle).",
      "Since your bio says you love travel, Sara: 'What goes around the world but stays in a "
      "corner?' (Answer: A stamp).",
      "A riddle for a dog lover, Hannah: 'What has four legs in the morning, chases balls all "
      "day and still wants a walk at night?' (Answer: Your dog).",
      "I think you'll enjoy this, Ruby: 'The more of me there is, the less you see. What am I?' "
      "(Answer: Darkness).",
      "For a music fan, Isla: 'I can be played but I'm not a game; I have notes but I'm not a "
      "letter. What am I?' (Answer: A song).",
      "Try your luck, Maya: 'What runs but never walks, has a mouth but never talks?' (Answer: "
      "A river).",
      "I think you'll like this one, Leah: 'What is always in front of you but can't be seen?' "
      "(Answer: The future).",
      "Brain teaser for you, Olivia: 'What word is spelled wrong in every dictionary?' "
      "(Answer: Wrong).",
  };
}

}  // namespace lumeno::catalogue
