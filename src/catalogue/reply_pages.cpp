/*
 * Builds the three Reply pages through replyPage. Every page gets the reply type and the same
 * input, screenshot and text fields; only the title, subtitle and prompt vary.
 */
#include "catalogue/built_in_pages.h"

namespace lumeno::catalogue {

namespace {

// Every Reply page starts from the conversation: a chat screenshot or typed lines.
ConditionalPageData replyPage(std::string title, std::string subtitle,
                              std::optional<std::string> prompt) {
  return {
      .type = ConversationOpenerType::reply,
      .title = std::move(title),
      .prompt = std::move(prompt),
      .subtitle = std::move(subtitle),
      .input = "",
      .screenshot = "Upload your Tinder conversation screenshot",
      .text = "What were you talking about?",
  };
}

}  // namespace

// "Random Answer" passes std::nullopt, so its page carries no prompt at all, while the other two
// carry a prompt text.
std::vector<ConditionalPageData> buildReplyPages() {
  return {
      replyPage("Add Humor", "Add humor to your conversation",
                "Make it funny (refined humor e.g.): "),
      replyPage("Enhance Seriousness", "Make your conversation more serious",
                "Make it sophisticated and serious: "),
      replyPage("Random Answer", "Provide a random response", std::nullopt),
  };
}

}  // namespace lumeno::catalogue
