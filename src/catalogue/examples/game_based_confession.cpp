/*
 * Supplies the built-in game-based confession examples as a new vector on each call.
 */
#include "catalogue/example_lists.h"

namespace lumeno::catalogue {

std::vector<std::string> gameBasedConfessionExamples() {
  // Each row is built from adjacent string literals, which are joined into one element, so the
  // commas between rows alone decide where each row ends. A missing comma would silently merge two
  // confessions. The rows in odd positions (first, third and so on) open with "Confession time!
  // Did you know that..." and the rows in between vary the opener. Every row closes with the
  // challenge "Can you top that?", so the model sees that closing each time. There are no double
  // quotes inside any row, so exampleBlock's quoting holds.
  return {
      "Confession time! Did you know that... I've skydived nude over the French Alps. Can you "
      "top that?",
      "How's this for a bombshell? I once accidentally locked myself in a public restroom for "
      "three hours and had to be rescued by a kind stranger who heard my cries for help? Can you "
      "top that?",
      "Confession time! Did you know that... I once got stuck in a water slide at a kids' "
      "birthday party. Can you top that?",
      "Here's my confession: I've been on a date where I fell asleep during the movie and woke "
      "up on her shoulder. Can you top that?",
      "Confession time! Did you know that... I once sang a love song to the wrong apartment "
      "window for ten minutes. Can you top that?",
      "Ready for a confession? I once skinny-dipped in a hotel pool and the night guard handed "
      "me a towel with a wink. Can you top that?",
      "Confession time! Did you know that... I've been asked to leave a museum for trying to "
      "take a selfie with a sculpture. Can you top that?",
      "I have a confession: I once kissed a stranger at a New Year's party and found out the "
      "next day she was my new boss. Can you top that?",
      "Confession time! Did you know that... I once got a tattoo on a dare and I still don't "
      "know what the symbol means. Can you top that?",
      "Here's a secret: I once pretended to be a tour guide in Rome for a whole afternoon and "
      "got tipped. Can you top that?",
      "Confession time! Did you know that... I once lost my swim shorts to a wave and walked "
      "back to the hotel in a beach towel. Can you top that?",
      "Confession: I've been on a blind date with the same woman twice because neither of us "
      "recognised the other. Can you top that?",
      "Confession time! Did you know that... I once crashed a wedding and ended up giving a "
      "speech. Can you top that?",
      "Brace yourself: I once spent a night in a police cell for singing too loudly on a canal "
      "boat in Amsterdam. Can you top that?",
      "Confession time! Did you know that... I once had a very romantic evening in a "
      "broken-down elevator. Can you top that?",
      "Let me confess something: I once got caught climbing out of a date's window by her "
      "grandmother, who offered me breakfast. Can you top that?",
      "Confession time! Did you know that... I cried watching a dog food commercial last week. "
      "Can you top that?",
      "True story, my confession: I once did a striptease at a friend's bachelor party and the "
      "tips paid my rent. Can you top that?",
      "Confession time! Did you know that... I once sent a flirty text to my mother by mistake. "
      "Can you top that?",
      "I'll go first with a confession: I once sneaked into a five-star hotel's rooftop pool "
      "and stayed until sunrise. Can you top that?",
      "Confession time! Did you know that... an ex once hired a mariachi band to win me back. "
      "Can you top that?",
      "Here's my confession: I once made out with someone in a photo booth and the pictures "
      "are still on a bar wall in Berlin. Can you top that?",
  };
}

}  // namespace lumeno::catalogue
