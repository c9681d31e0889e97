#include "catalogue/built_in_pages.h"

namespace lumeno::catalogue {

namespace {

// Improve pages take no input of their own: the menu puts the host field's text into `input`.
ConditionalPageData improvePage(std::string title, std::string subtitle, std::string prompt) {
  return {
      .type = ConversationOpenerType::improve,
      .title = std::move(title),
      .prompt = std::move(prompt),
      .subtitle = std::move(subtitle),
  };
}

}  // namespace

std::vector<ConditionalPageData> buildImprovePages() {
  return {
      improvePage("Add humor", "Add humor to your conversation",
                  "Make it funny (refined humor e.g.): "),
      improvePage("Enhance Seriousness", "Have a serious conversation",
                  "Make it sophisticated and serious: "),
      improvePage("Check Grammar", "Ensure your message has proper grammar",
                  "Check grammar and return original message with corrected mistakes: "),
  };
}

}  // namespace lumeno::catalogue
