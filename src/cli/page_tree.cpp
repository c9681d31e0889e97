/*
 * Renders a feature's pages as an indented outline. The first line is the label and the kind of
 * the root page. After it, appendRows walks the visible children depth-first, indenting two blanks
 * per level. Pages are named with pageNames, so each line shows the step a journey would use.
 */
#include "cli/page_tree.h"

#include "cli/page_path.h"

namespace lumeno::cli {

namespace {

std::string kindName(const catalogue::ConditionalPageData& page) {
  return page.type ? std::string(name(*page.type)) : "no kind";
}

std::string inputKind(const catalogue::ConditionalPageData& page) {
  // Improve pages work on what is already in the host field.
  if (!page.takesInput() && page.type == catalogue::ConversationOpenerType::improve) {
    return "host text";
  }
  if (!page.takesInput()) return "no input";
  if (page.text && page.screenshot) return "typed text or screenshot";
  if (page.screenshot) return "screenshot";
  if (page.text) return "typed text";
  return "input";
}

void appendRows(const catalogue::ConditionalPageData& node, int depth, std::string& out) {
  const auto rows = catalogue::visibleChildren(node);
  const auto names = pageNames(rows);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + names[i] + " (" +
           kindName(rows[i]) + ")";
    if (!rows[i].isNode()) out += ": " + inputKind(rows[i]);
    out += '\n';
    // Only node rows recurse, one level deeper, so leaves end their own line with the input they
    // take.
    if (rows[i].isNode()) appendRows(rows[i], depth + 1, out);
  }
}

}  // namespace

std::string pageTree(const catalogue::Feature& feature) {
  const auto root = catalogue::rootPage(feature);
  std::string out = std::string(feature.label) + " (" + kindName(root) + ")\n";
  appendRows(root, 1, out);
  return out;
}

}  // namespace lumeno::cli
