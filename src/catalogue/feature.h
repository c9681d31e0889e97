#pragma once
// The three features of the home row, in row order, and the root page that opening one puts on
// the page stack: no title, a kind, an explanation and the feature's catalogue list as children.

#include <array>
#include <string_view>

#include "catalogue/conditional_page_data.h"
#include "catalogue/conversation_opener_type.h"

namespace lumeno::catalogue {

struct Feature {
  std::string_view label;       // the home row button, e.g. "Openers"
  ConversationOpenerType kind;  // the root page's kind
  std::string_view hint;        // the root page's explanation
};

// Openers, Improve, Reply.
const std::array<Feature, 3>& features();

// The feature whose button has this label (exact), or nullptr.
const Feature* featureLabelled(std::string_view label);

// A new root page (fresh id) whose children are copies of the feature's catalogue list.
ConditionalPageData rootPage(const Feature& feature);

}  // namespace lumeno::catalogue
