#pragma once
// One menu page: a node when it has `children`, a leaf (one generation) otherwise. A plain value:
// the menu's page stack holds copies, so writing a copy's `input` never reaches the catalogue.
// Pages are built with designated initializers in field order; each construction draws a fresh
// random `id` (a copy keeps the id of the page it copies). Every field has an initializer so a
// page names only the fields it has.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/conversation_opener_type.h"
#include "platform/random.h"

namespace lumeno::catalogue {

struct ConditionalPageData {
  // Identifies the page in the menu's lists; new in every process.
  std::string id = platform::randomUuid();
  std::optional<ConversationOpenerType> type{};
  // The row label in the parent's list; "" on root pages.
  std::string title{};
  // The explanation shown while the page is the current page.
  std::optional<std::string> hint{};
  // The instruction fragment the prompt builder appends for this page.
  std::optional<std::string> prompt{};
  std::optional<std::string> subtitle{};
  // Present: the page takes input. The catalogue text only names the expected input; the menu
  // overwrites it on its copy with what the user submitted.
  std::optional<std::string> input{};
  // Present: the input options offer a screenshot upload.
  std::optional<std::string> screenshot{};
  // Present: the input options offer typed entry; the value is the entry field's placeholder.
  std::optional<std::string> text{};
  std::optional<std::string> output{};
  // Decides on every menu build whether the page gets a row; empty means always. Must not change
  // any state.
  std::function<bool()> condition{};
  std::optional<std::vector<ConditionalPageData>> children{};

  bool isNode() const { return children.has_value(); }
  bool takesInput() const { return input.has_value(); }
  bool isShown() const { return !condition || condition(); }
};

// The children that get a row right now, in list order (conditions are evaluated on each call);
// empty for a leaf.
std::vector<ConditionalPageData> visibleChildren(const ConditionalPageData& page);

}  // namespace lumeno::catalogue
