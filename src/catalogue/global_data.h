#pragma once
// The process-wide catalogue: the page lists of the three features, the example messages per
// kind and a few constants. Everything except the three persisted identifiers is fixed data that
// never changes after construction, so any thread may read it.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/conditional_page_data.h"
#include "catalogue/conversation_opener_type.h"
#include "catalogue/persisted_text.h"
#include "platform/random.h"

namespace lumeno::catalogue {

class GlobalData {
 public:
  // The one instance of the process, built on first use (also under concurrent first use).
  static const GlobalData& shared();

  // Builds a fresh catalogue with new page ids; the keyboard uses shared().
  GlobalData();

  // Fields in declaration (and construction) order.
  const double typingSpeed = 0.015;
  const std::vector<std::string> supportedLanguages;
  const std::string termsOfServiceURL;
  const std::string privacyPolicyURL;
  const std::string aboutUsURL;
  const std::string contactUsURL;
  const int limitToAskReview = 15;
  const std::string myDeviceToken;
  const PersistedText clickID{"clickID"};
  const PersistedText networkID{"networkID"};
  const PersistedText sourceID{"sourceID"};
  const std::vector<ConditionalPageData> replyPages;
  const std::vector<ConditionalPageData> improvePages;
  const std::vector<std::string> errorMessages;
  const std::vector<std::string> bioExamples;
  const std::unordered_map<ConversationOpenerType, std::vector<std::string>> openers;
  const std::vector<std::string> processingMessages;
  const ConditionalPageData basicPage;
  const std::vector<ConditionalPageData> openerPages;

  // The examples of `kind`, or nothing when the kind has no entry.
  const std::vector<std::string>* examples(ConversationOpenerType kind) const;

  // The example block (see example_block.h) of `kind`; "" when the kind has no examples.
  std::string exampleBlock(ConversationOpenerType kind, std::size_t count,
                           platform::Random& random) const;
};

}  // namespace lumeno::catalogue
