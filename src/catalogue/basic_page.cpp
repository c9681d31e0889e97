/*
 * Builds the stand-alone opener node: a joke node with two joke leaves. One leaf offers a
 * screenshot upload and the other offers typed entry, and they use the same bio joke hints as the
 * Openers list. Each call draws new ids.
 */
#include "catalogue/built_in_pages.h"

namespace lumeno::catalogue {

ConditionalPageData buildBasicPage() {
  using enum ConversationOpenerType;
  // Both leaves have an input, so both take input. The leaf with .screenshot present offers the
  // upload, and the leaf with .text present offers typed entry. Designated initializers must
  // follow the order in which the fields are declared.
  return {.type = joke,
          .title = "Craft a Perfect Opener",
          .subtitle = "Your perfect opener is just a tap away!",
          .children = std::vector<ConditionalPageData>{
              {
                  .type = joke,
                  .title = "Upload bio screenshot",
                  .hint = kBioJokeFromScreenshotHint,
                  .prompt = "Must be a funny informal joke related to her bio: ",
                  .subtitle = "Craft an opener based on her bio screenshot",
                  .input = "",
                  .screenshot = "",
              },
              {
                  .type = joke,
                  .title = "Enter text manually",
                  .hint = kBioJokeFromTextHint,
                  .prompt = "Must be a funny joke related to her bio: ",
                  .subtitle = "Craft an opener based on entered text",
                  .input = "Describe something in her bio to joke about",
                  .text = "",
              },
          }};
}

}  // namespace lumeno::catalogue
