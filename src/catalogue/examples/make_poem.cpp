/*
 * Supplies the sample messages for the poem kind: short rhymes, some built on the match's name,
 * that mostly end in an invitation to a date, a drink or coffee.
 */
#include "catalogue/example_lists.h"

namespace lumeno::catalogue {

// Lines of a poem are separated by " - " or written as one rhyming sentence.
std::vector<std::string> makePoemExamples() {
  // Splitting an entry on " - " recovers its lines. The first entry gives four: "You may fall from
  // the sky", "You may fall from a tree", "But the best way to fall" and "Is in love with me". The
  // separator may straddle a literal break, as in "...whole day bright " + "- Say yes...", and it
  // only joins into " - " because the space stays at the end of the first piece. "Roses are red"
  // entries use commas instead, so they split into one part.
  return {
      "You may fall from the sky - You may fall from a tree - But the best way to fall - Is in "
      "love with me",
      "Roses are red, I like how you think, you've got quite the talent, let me buy you a drink",
      "Roses are red, the sky is blue, I swiped right, and now I'm writing to you",
      "Your smile is a sunrise - Your laugh is a song - Let me take you to dinner - And see "
      "where we belong",
      "Emma, your name is a melody sweet - A rhythm my heart is eager to meet - So tell me your "
      "favorite place to eat",
      "Some like the mountains, some like the sea - But I'd like a coffee with you and me",
      "Violets are blue, sugar is sweet, your profile's the best one I've seen all week",
      "I'm not a poet - And rhymes aren't my thing - But one look at your smile - Made my heart "
      "sing",
      "Sophie, you shine like a star in the night - Your photos alone make my whole day bright "
      "- Say yes to a date and I'll get the wine right",
      "Coffee is warm - Ice cream is cold - Let's go on a date - And see how it unfolds",
      "Your bio says travel, your pictures say fun - I'd follow you gladly from rain into sun - "
      "So pack up your bags, our adventure's begun",
      "Roses are red, my battery's low, but I saved enough power to tell you hello",
      "Mia, your name is short and sweet - Like a summer song with a happy beat - Let's grab a "
      "drink and make it complete",
      "The stars were bright - The moon was new - Then I swiped right - And there was you",
      "Dogs are loyal - Cats are sly - You look like trouble - And I'd like to try",
      "You love the mountains, I love the view - Of anything that includes you - Let's climb "
      "one together, we'll see it through",
      "Chloe, Chloe, a name like a breeze - You put my restless heart at ease - Could I take you "
      "for coffee, please?",
      "Some hearts are cautious - Some hearts are free - Mine skipped a beat - When you matched "
      "with me",
      "Roses are red, tequila is gold, let's have a night that's worth being told",
      "Your eyes are like oceans - Your smile like the sun - Let's go on a date - And have some "
      "fun",
      "Grace by name and grace in style - Let's grab a drink and talk a while - I'll bring the "
      "jokes, you bring the smile",
      "Sunday mornings, pancakes and tea - Would taste much better with you next to me",
  };
}

}  // namespace lumeno::catalogue
