/*
 * Builds the Openers page tree: four top-level feature pages, each a parent whose `children` hold
 * the pages below it. Every node is a ConditionalPageData written with designated initializers.
 * Fields left out keep their defaults, and the fields given must follow the struct's member order,
 * as every initializer here does. Each builder returns a fresh value with no shared state, and
 * buildOpenerPages fixes the top-level order. Within a feature, children differ mainly by which of
 * input, screenshot and text they set, which separates the screenshot pages from the typed ones.
 */
#include "catalogue/built_in_pages.h"

namespace lumeno::catalogue {

namespace {

using enum ConversationOpenerType;
using Pages = std::vector<ConditionalPageData>;

// Poem feature: the parent and all four children carry makePoem. Two children ask for a typed
// entry, with input holding the question and text the explanation. One child is screenshot-based:
// input and screenshot are both set to empty text and text is not set. The last child, the only
// one without a hint, asks for her name. The two "Bio-based poem opener" children share a title
// and a prompt and differ in subtitle, hint and fields.
ConditionalPageData poemNode() {
  // The parent's hint and subtitle describe the feature as a whole; it sets no prompt, so only its
  // children carry prompts.
  return {
      .type = makePoem,
      .title = "Craft a poem",
      .hint =
          "Capture hearts with our AI-generated poems, known to skyrocket your reply rate by "
          "45%! This feature crafts captivating verses, making your conversation openers "
          "irresistible.",
      .subtitle = "Show your creative side with a personalized poem",
      .children = Pages{
          {
              .type = makePoem,
              .title = "Use her name in a poem",
              .hint = "Use her name as inspiration for a personalized poem. Just type in her name, "
                      "and our AI will weave it into a charming verse sure to impress!",
              .prompt = "Based on her name which is ",
              .subtitle = "With her given name",
              .input = "What's her name?",
              .text = "Enter her name to get a personalized poem",
          },
          {
              .type = makePoem,
              .title = "Bio-based poem opener",
              .hint = "Elevate your charm by sending a unique, AI-crafted poem. Simply upload a "
                      "screenshot of her bio. We'll analyze the details and compose a poem that "
                      "will surely make her heart flutter",
              .prompt = "Based on her profile bio which is ",
              .subtitle = "From her bio screenshot",
              .input = "",
              .screenshot = "",
          },
          {
              .type = makePoem,
              .title = "Bio-based poem opener",
              .hint = "Elevate your charm by sending a unique, AI-crafted poem. Simply provide a "
                      "short summary. We'll analyze the details and compose a poem that will "
                      "surely make her heart flutter",
              .prompt = "Based on her profile bio which is ",
              .subtitle = "Enter bio details manually",
              .input = "What does her bio say?",
              .text = "Enter some details from her bio to incorporate into the poem",
          },
          {
              .type = makePoem,
              .title = "Naughty Poem from her Name",
              .prompt = "Make this poem sexually provocative poem based on her name. Girl's name "
                        "is ",
              .subtitle = "Request an AI-generated naughty poem",
              .input = "What's her name?",
              .text = "Get a provocative poem to express your playful side",
          },
      }};
}

// Game feature: unlike the other three builders, each child has its own opener type (riddle,
// truth-and-lie, confession, emoji, names) under a gameBased parent that sets no hint or prompt.
// The riddle child is screenshot-only: input and screenshot are empty and text is not set. The
// emoji child pairs a screenshot with an input question and also sets no text. The names child
// expects both names in one entry, comma-separated, as its input label says.
ConditionalPageData gameNode() {
  return {
      .type = gameBased,
      .title = "Game-based Openers",
      .subtitle = "Craft Game/Challenge-Based Opener",
      .children = Pages{
          {
              .type = gameBasedRiddle,
              .title = "Bio-based Riddle Challenge",
              .hint = "Engage her with a riddle based on your bio. AI helps design a captivating "
                      "puzzle.",
              .prompt = "Craft an engaging riddle based on the bio details. It should be inviting "
                        "her to solve it. Like i think you'll like this riddle. <Insert Riddle "
                        "Here> (answer: <answer>)",
              .subtitle = "From bio screenshot to riddle",
              .input = "",
              .screenshot = "",
          },
          {
              .type = gameBasedTruthAndLie,
              .title = "Naughty Two Truths and a Lie",
              .hint = "Raise the stakes with a spicy 'Two Truths and a Lie'. AI can craft truths "
                      "and a lie from your info.",
              .prompt = "Make this question very sexually provocative in 'two-truths and a lie' "
                        "format (there should be 3 facts about me - 2 truth and 1 lie, use "
                        "manually entered facts that follow, if not sufficient - come up with "
                        "others, make one fact very sexually provocative regarding my sexual "
                        "experience, even exaggerated, for example number of my sex partners, or "
                        "famous person i had sex with, or circumstances i had sex under): ",
              .subtitle = "Provocative 'Two Truths and a Lie' from bio details",
              .input = "Some spicy facts about you?",
              .text = "Enter some spicy, fun facts about yourself that she might find intriguing",
          },
          {
              .type = gameBasedConfession,
              .title = "Naughty Confession Challenge",
              .hint = "Craft a 'Naughty Confession'. Enter a spicy event from your life or let AI "
                      "generate one.",
              .prompt = "Craft a provocative confession about yourself - something unexpected, "
                        "intriguing, or even mildly scandalous. Remember, this should be "
                        "something that elicits surprise or curiosity, but remains respectful "
                        "and within bounds of decency (if no info provided - came up with a "
                        "sexually provocative event for this). The format could be: 'Confession "
                        "time! Did you know that... <Your Confession> Can you top that?'",
              .subtitle = "Provocative 'Confession' from bio details",
              .input = "A spicy fact about yourself?",
              .text = "Enter an intriguing fact about yourself that she might find interesting "
                      "or surprising",
          },
          {
              .type = gameBasedEmoji,
              .title = "Emoji Bio Challenge",
              .hint = "Transform her bio into an emoji story. Can she decode it? Let AI do the "
                      "conversion.",
              .prompt = "This must be line in format of a question to her asking if she's aware "
                        "how her bio looks in emoji language and then her bio using ONLY emojis "
                        "symbols, don't use text at all in this part) based on the following "
                        "provided bio details: ",
              .subtitle = "Decode her bio screenshot into an 'Emoji Story'",
              .input = "Her bio?",
              .screenshot = "",
          },
          {
              .type = gameBasedNames,
              .title = "Word Crafting Game",
              .hint = "Create an ice-breaker using letters of your names. Let AI craft a long, "
                      "unique word.",
              .prompt = "Using my and her name, craft a word that is as long and as interesting "
                        "as possible, set it up as a playful challenge. Here's a sample format "
                        "(after the word, only if its not commonly used, add its meaning in "
                        "brackets): Hey, let's play a game. Who can craft a longer word using "
                        "the letters from our names? Can you create a word longer than mine - "
                        "<make a single word that has EACH AND EVERY letter from 2 following "
                        "names>: ",
              .subtitle = "Challenge her to a 'Longer Word from Names' game",
              .input = "Your & her name? (',' sep.)",
              .text = "Provide both of your names to engage her in this unique, playful "
                      "challenge",
          },
      }};
}

// Joke feature: every page, the parent included, has type joke, so the children are told apart
// only by their other fields. The two bio pages take their hints from named constants rather than
// inline text. "Random Joke" sets nothing beyond title and subtitle, so it has no prompt and no
// input of any kind. "Naughty Wits" adds a prompt but still takes no input. "Naughty Bio Wits" is
// the only page in this tree that sets input, screenshot and text together.
ConditionalPageData jokeNode() {
  return {.type = joke,
          .title = "Whip Up a Witty Joke",
          .subtitle = "Break the ice with humor and wit",
          .children = Pages{
              {
                  .type = joke,
                  .title = "Bio-based Openers",
                  .hint = kBioJokeFromScreenshotHint,
                  .prompt = "Must be a funny joke related to her bio: ",
                  .subtitle = "Craft an opener based on her bio screenshot",
                  .input = "",
                  .screenshot = "",
              },
              {
                  .type = joke,
                  .title = "Bio-based Openers",
                  .hint = kBioJokeFromTextHint,
                  .prompt = "Must be a funny joke related to her bio: ",
                  .subtitle = "Craft an opener based on entered text",
                  .input = "Describe something in her bio to joke about",
                  .text = "",
              },
              {
                  .type = joke,
                  .title = "Random Joke",
                  .subtitle = "Create a random joke",
              },
              {
                  .type = joke,
                  .title = "Naughty Wits",
                  .prompt = "Make this joke provocative (naughty). ",
                  .subtitle = "Create a subtly provocative joke",
              },
              {
                  .type = joke,
                  .title = "Naughty Bio Wits",
                  .prompt = "Make this joke-opener sexually provocative and based on her bio: ",
                  .subtitle = "Create a naughty opener from her bio",
                  .input = "Describe something in her bio to joke about",
                  .screenshot = "",
                  .text = "",
              },
          }};
}

// Compliment feature: four children in two pairs, plain and naughty, and each pair has one
// screenshot page and one typed page. No page here has a hint. The screenshot pages set screenshot
// to a descriptive text, not the empty text that this file's other screenshot pages use. The typed
// pages set text to empty text.
ConditionalPageData complimentNode() {
  return {
      .type = compliment,
      .title = "Drop a Compliment",
      .subtitle = "Start the conversation with a genuine compliment",
      .children = Pages{
          {
              .type = compliment,
              .title = "Bio-Based Openers",
              .prompt = "Craft a compliment for her based on the uploaded bio screenshot: ",
              .subtitle = "Compliment from bio screenshot",
              .input = "",
              .screenshot = "URL or path to the screenshot",
          },
          {
              .type = compliment,
              .title = "Bio-Based Openers",
              .prompt = "Craft a compliment for her based on the entered bio details: ",
              .subtitle = "Compliment from bio details",
              .input = "What does her bio say?",
              .text = "",
          },
          {
              .type = compliment,
              .title = "Naughty Bio-Based Openers",
              .prompt = "Make this opener sexually provocative and make it based on the uploaded "
                        "bio screenshot: ",
              .subtitle = "Provocative opener from bio screenshot",
              .input = "",
              .screenshot = "URL or path to the screenshot",
          },
          {
              .type = compliment,
              .title = "Naughty Bio-Based Openers",
              .prompt = "Make this opener sexually provocative and make it based on the entered "
                        "bio details: ",
              .subtitle = "Provocative opener from bio details",
              .input = "What does her bio say?",
              .text = "",
          },
      }};
}

}  // namespace

// The top-level order is poem, game, joke, compliment. Each call rebuilds the whole tree, so every
// caller gets its own copy and may change it freely.
std::vector<ConditionalPageData> buildOpenerPages() {
  return {poemNode(), gameNode(), jokeNode(), complimentNode()};
}

}  // namespace lumeno::catalogue
