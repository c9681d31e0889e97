/*
 * Builds the shared catalogue once: site links, page lists, message lists and a map from each
 * opener kind to its example messages. It also looks up examples by kind for the example-block
 * formatter. shared() owns the single instance, and examples() and exampleBlock() read its map.
 */
#include "catalogue/global_data.h"

#include "catalogue/built_in_pages.h"
#include "catalogue/example_block.h"
#include "catalogue/example_lists.h"

namespace lumeno::catalogue {

namespace {

constexpr std::string_view kWebsite = "https://www.lumeno.app";

// Appends the path directly, so the path must start with "/"; "/contact/", for example, yields the
// site root followed by /contact/.
std::string webPage(std::string_view path) {
  return std::string(kWebsite) + std::string(path);
}

// Calls each example-list function once and keys its result by kind. improve has no entry here, so
// lookups for that kind find nothing.
std::unordered_map<ConversationOpenerType, std::vector<std::string>> buildOpeners() {
  using enum ConversationOpenerType;
  // If a kind appeared twice here, constructing the map from the list would keep only the first
  // pair for that kind.
  return {
      {compliment, complimentExamples()},
      {joke, jokeExamples()},
      {askHerSomething, askHerSomethingExamples()},
      {randomOpener, randomOpenerExamples()},
      {gameBasedNames, gameBasedNamesExamples()},
      {gameBasedTruthAndLie, gameBasedTruthAndLieExamples()},
      {gameBasedEmoji, gameBasedEmojiExamples()},
      {gameBasedConfession, gameBasedConfessionExamples()},
      {gameBasedRiddle, gameBasedRiddleExamples()},
      {makePoem, makePoemExamples()},
      {reply, replyExamples()},
  };
}

}  // namespace

const GlobalData& GlobalData::shared() {
  // A function-local static is initialized on the first call, and concurrent first calls wait for
  // that one construction. The instance lives until program exit.
  static const GlobalData instance;
  return instance;
}

// Members are initialized in the class's declaration order, not the order of this list. Members
// not listed keep their in-class defaults, such as typingSpeed and the three persisted IDs. Inside
// the class, the name bioExamples refers to the member, so the free list function must be called
// as catalogue::bioExamples().
GlobalData::GlobalData()
    : supportedLanguages{"English",    "Afrikaans", "Arabic",  "Chinese",   "Czech",  "Dutch",
                         "Filipino",   "Finnish",   "French",  "German",    "Hindi",  "Italian",
                         "Japanese",   "Korean",    "Malay",   "Norwegian", "Danish", "Polish",
                         "Portuguese", "Romanian",  "Spanish", "Swedish",   "Hebrew"},
      termsOfServiceURL(webPage("/terms-of-service/")),
      privacyPolicyURL(webPage("/privacy-policy/")),
      aboutUsURL(webPage("/about-us/")),
      contactUsURL(webPage("/contact/")),
      replyPages(buildReplyPages()),
      improvePages(buildImprovePages()),
      errorMessages{
          "Oops! Sorry, the server is busy.",
          "Sorry, there was an error loading the server.",
          "Oops! Something went wrong. Please try again now.",
          "Sorry, the server is experiencing high traffic. Please wait a moment.",
          "Oops! The server is overloaded. Pull down to try again!",
      },
      bioExamples(catalogue::bioExamples()),
      openers(buildOpeners()),
      processingMessages{
          "Hold on, bro! We're analyzing your screenshot...",
          "Just a sec! We're crafting the perfect opener...",
          "Almost there! Your killer opener is on its way...",
          "Stay cool, mate! We're mining for the golden phrases...",
          "Be patient, dude! Great things take time...",
          "Brewing up the magic words to melt her heart...",
          "Fetching your passport to her heart...",
          "Hang on! We're forging the key to her interest...",
          "Stay relaxed! You're on your way to an unforgettable conversation...",
          "Wait up! Your charm is being pixel-crafted...",
          "One moment! We're shaping the dialogue of dreams...",
          "Don't rush! We're tailoring the icebreaker for her...",
          "Bear with us! Her attention is just a moment away...",
          "Hang tight! We're creating the perfect blend of words...",
          "Take it easy! We're making sure she won't resist...",
          "Wait a tick! We're creating an opener she can't ignore...",
          "Sit tight, mate! Your perfect pick-up line is being drafted...",
          "We're on it! In a moment, she'll be all ears...",
          "Keep cool! We're about to turn the tables in your favor...",
          "Wait and see! We're cooking up something she can't resist...",
          "Stay put, bro! We're refining your approach...",
          "Hold your horses! We're perfecting your first impression...",
          "Chill, man! We're making every word count...",
          "Be cool! We're about to make you irresistible...",
          "Patience, my friend! We're setting the stage for you...",
          "Cool your jets! We're crafting your charm...",
          "Wait a mo! Your ideal opener is being sculpted...",
          "Take a breath! We're dialing up your charisma...",
          "Hold steady! We're preparing the words that will win her heart...",
          "Take it easy! We're about to make you unforgettable...",
      },
      basicPage(buildBasicPage()),
      openerPages(buildOpenerPages()) {}

const std::vector<std::string>* GlobalData::examples(ConversationOpenerType kind) const {
  auto entry = openers.find(kind);
  // Returns a pointer into the map that stays valid while this object lives; for shared() that is
  // until program exit. A kind with no entry, e.g. improve, gives nullptr.
  return entry == openers.end() ? nullptr : &entry->second;
}

std::string GlobalData::exampleBlock(ConversationOpenerType kind, std::size_t count,
                                     platform::Random& random) const {
  const auto* rows = examples(kind);
  // The qualification is required because the member exampleBlock hides the free function of the
  // same name; unqualified, the call would resolve to the member and fail to compile with these
  // arguments. A missing kind yields an empty string without using random.
  return rows ? catalogue::exampleBlock(*rows, count, random) : "";
}

}  // namespace lumeno::catalogue
