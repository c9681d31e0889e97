/*
 * Supplies the sample messages for the name-letters word game. Each message invites the match to
 * build a longer word than one said to come from both people's letters. The word and its letter
 * claims are plain text, and no code checks them.
 */
#include "catalogue/example_lists.h"

namespace lumeno::catalogue {

// Returns a fresh vector built from the literal list on each call. The order here is the order
// callers see, and global_data.cpp stores the result under gameBasedNames.
std::vector<std::string> gameBasedNamesExamples() {
  // Long messages are split into adjacent literals that the compiler joins. Each piece except the
  // last ends with a space, so "a word longer than " + "mine" reads correctly; dropping that space
  // would glue the words together. Single quotes inside the double-quoted literals need no
  // escaping.
  return {
      "Ready for a fun challenge? Using the letters from our names, craft a word longer than "
      "mine - 'Enlightened' (from Helen and Ed).",
      "Fancy a little competition? Create a word longer than mine using our names - "
      "'Naturalize' (from Laura and Zane).",
      "Hey, let's play a game. Who can craft a longer word from the letters of our names? Mine "
      "is 'Ransom' (from Nora and Sam). Your move!",
      "Word duel time! From Elena and Mike I made 'Alkaline'. Can you find a longer one?",
      "Let's play a game: I took the letters of our names, Rita and Dan, and got 'Radiant'. "
      "Beat that!",
      "Challenge accepted before you even offered: 'Barnacle' (from Clara and Ben). Can you go "
      "longer?",
      "Quick game! Using only letters from Maria and Steve, I built 'Estimates'. Your turn to "
      "top it.",
      "Hey Olivia, here's a game: from our names, Olivia and Pete, I crafted 'Palpitate' "
      "(what my heart did when we matched). Can you beat it?",
      "Chloe, from your name and mine (Matt) I made 'Chocolate'. Sweet, right? Find a longer "
      "word and I'll buy you some.",
      "Let's play: Grace and Leon gives me 'Clearance'. Can you craft something longer?",
      "Here's a challenge, Tina: using the letters from Tina and Oscar, I got 'Constraint'. "
      "Think you can beat ten letters?",
      "Game time! From Sophie and Dan I made 'Headphones'. Your turn, and no dictionary "
      "allowed!",
      "Anna, let's see who's better with words: I got 'Arrange' from Anna and Greg. Can you "
      "make a longer one?",
      "Lily, using our names (Lily and Carl) I crafted 'Lyrical'. Now show me what you've got!",
      "Fancy a word game, Zoe? From Zoe and Brandon I built 'Broadened'. Longer word wins a "
      "coffee.",
      "Here's a fun one, Isla: our names (Isla and Ben) make 'Sensible', which is more than I "
      "can say for this game. Can you beat it?",
      "Ella, from Ella and Pat I got 'Palette' (a mix of colors, like this conversation). Can "
      "you find a longer word?",
      "Nina, using the letters of Nina and Marco I made 'Cinnamon'. Your move, and make it "
      "longer!",
      "Ivy, let's play: from Ivy and Stan I crafted 'Vanity'. Six letters. Bet you can do "
      "better.",
      "Megan, I think I win already: from Megan and Tristan I made 'Magnetism' (what's "
      "happening here). Can you top it?",
      "Paula, quick challenge: using Paula and Ned I got 'Applauded'. Find a longer word and "
      "you'll get a standing ovation.",
      "Bella, let's play a word game. From Bella and Ron I made 'Balloon'. Can you craft "
      "something longer?",
  };
}

}  // namespace lumeno::catalogue
