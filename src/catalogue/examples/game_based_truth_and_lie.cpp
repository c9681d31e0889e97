/*
 * Supplies the sample messages for the two-truths-and-a-lie game. Each message invites the match
 * to spot the lie among three claims listed in one sentence, usually with "and" before the third.
 * Which claim is the lie is not recorded anywhere, and the strings carry no marker for it.
 */
#include "catalogue/example_lists.h"

namespace lumeno::catalogue {

// Builds and returns a new vector on every call, keeping the list order; global_data.cpp places it
// under gameBasedTruthAndLie.
std::vector<std::string> gameBasedTruthAndLieExamples() {
  return {
      "Hi there! Can you guess which is the lie? I've rescued a kitten from a tree, I've spent "
      "a month in Antarctica, and I've had a scandalous adventure with a prominent reality TV "
      "star.",
      "Hey! Ready for a challenge? Two truths and a lie: I've hiked the Inca trail, I can hold "
      "my breath for 3 minutes, and I had a memorable weekend in Las Vegas with a well-known "
      "sports personality.",
      "Let's play two truths and a lie: I once ran a marathon in a banana costume, I speak three "
      "languages, and I've been kissed by a stranger at midnight in Paris.",
      "Two truths and a lie, go! I've swum with sharks, I can't whistle, and I once had a steamy "
      "weekend with a flight attendant I met at the gate.",
      "Game time: I've climbed Kilimanjaro, I've never broken a bone, and I once got a little "
      "too friendly with a famous DJ backstage.",
      "Quick game! I've been on live TV, I'm allergic to cats, and I've skinny-dipped in three "
      "different oceans.",
      "Guess the lie: I can cook a perfect risotto, I've been to 30 countries, and my most "
      "memorable night involved a hot tub, a blizzard and a pop singer.",
      "Two truths and a lie: I've jumped out of a plane, I hate chocolate, and I once had a "
      "romantic night on a yacht in Monaco.",
      "Your turn to play detective: I was a lifeguard, I collect vinyl records, and I once "
      "shared a very private sauna with a pro tennis player.",
      "Let's see how well you read people: I've never seen a single superhero movie, I can do a "
      "backflip, and I spent a wild night in Ibiza with a well-known model.",
      "Can you spot the lie? I built my own kayak, I'm terrified of clowns, and I once kissed "
      "someone on a Ferris wheel that stopped at the top for an hour.",
      "Two truths and a lie: I've met a real astronaut, I've run with the bulls, and I had a "
      "secret summer fling with an actor you'd definitely recognise.",
      "Pick the fib: I sleep with socks on, I've been thrown out of a club for dancing on the "
      "bar, and I've had more than twenty dates in one month.",
      "Here's a game: I once lived in a van for a year, I can solve a Rubik's cube in a minute, "
      "and I got lost on a nudist beach in Croatia.",
      "Truth or lie? I've eaten a scorpion, I sang in a church choir, and I spent a very cozy "
      "night in an igloo with someone I'd met that afternoon.",
      "Two truths and a lie, and yes, one is scandalous: I've never had a speeding ticket, I "
      "once played in a band, and I've kissed a famous footballer's ex.",
      "Let's play! I have a twin, I've surfed in Bali, and I've been caught in a very "
      "compromising position in a library.",
      "Ready to guess? I can juggle fire, I've never owned a car, and I once woke up in Las "
      "Vegas with a wedding ring I didn't remember buying.",
      "Two truths and a lie: I've cried at a cartoon, I've driven across Australia, and I had a "
      "steamy encounter in the back of a London cab.",
      "Which one is fake? I've slept in a treehouse hotel, I've never had a cavity, and I once "
      "dated two sisters without knowing they were related.",
      "Game on: I speak fluent Italian, I once won a pie-eating contest, and a celebrity chef "
      "asked me for my number.",
      "Two truths and a lie: I've seen the northern lights, I was on a reality show, and I've "
      "shared a hotel room with a rock star after a concert.",
  };
}

}  // namespace lumeno::catalogue
