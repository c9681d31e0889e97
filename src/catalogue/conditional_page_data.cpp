/*
 * Filters a page's children through their conditions and returns copies of the ones shown.
 */
#include "catalogue/conditional_page_data.h"

namespace lumeno::catalogue {

std::vector<ConditionalPageData> visibleChildren(const ConditionalPageData& page) {
  std::vector<ConditionalPageData> rows;
  // A leaf has no children, so it gets an empty list.
  if (!page.children) return rows;
  for (const auto& child : *page.children) {
    if (child.isShown()) rows.push_back(child);
  }
  return rows;
}

}  // namespace lumeno::catalogue
