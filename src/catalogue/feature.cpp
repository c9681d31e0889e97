/*
 * Defines the fixed list of home-row features and builds each feature's root page, taking its
 * children from the shared catalogue according to the feature's kind.
 */
#include "catalogue/feature.h"

#include "catalogue/global_data.h"

namespace lumeno::catalogue {

const std::array<Feature, 3>& features() {
  // A constexpr function-local static is built at compile time, so the returned reference stays
  // valid for the whole program and featureLabelled can safely hand out pointers into it.
  static constexpr std::array<Feature, 3> all = {{
      {"Openers", ConversationOpenerType::compliment,
       "Start your chats with a bang! Our AI will craft catchy conversation starters tailored to "
       "your match's bio or specific topics you choose. Compliments, poems, or a casual hello - "
       "you name it!"},
      {"Improve", ConversationOpenerType::improve,
       "Need a makeover for your messages? Give us your original text and we'll enhance it to "
       "suit your style. Boost your charm with our polished and personalized text improvement "
       "feature."},
      {"Reply", ConversationOpenerType::reply,
       "Struggling to find the right response? Our AI will compose a compelling reply based on "
       "your previous conversation or a screenshot. Just upload your chat, and we'll do the "
       "rest!"},
  }};
  return all;
}

const Feature* featureLabelled(std::string_view label) {
  for (const auto& feature : features()) {
    // Labels are compared exactly, so "openers" in lower case finds nothing and the function
    // yields nullptr.
    if (feature.label == label) return &feature;
  }
  return nullptr;
}

ConditionalPageData rootPage(const Feature& feature) {
  const auto& catalogue = GlobalData::shared();
  // Only improve and reply pick their own lists. Any other kind, such as the compliment kind of
  // Openers, gets openerPages.
  const auto& pages = feature.kind == ConversationOpenerType::improve ? catalogue.improvePages
                      : feature.kind == ConversationOpenerType::reply ? catalogue.replyPages
                                                                      : catalogue.openerPages;
  // Designated initializers must follow ConditionalPageData's member order. The children field
  // receives a copy of the chosen vector.
  return {
      .type = feature.kind,
      .title = "",
      .hint = std::string(feature.hint),
      .subtitle = "",
      .children = pages,
  };
}

}  // namespace lumeno::catalogue
